# Sourced by the scripts that run a game in RetroArch 1.14, to judge its states or for the editor to
# reach while it runs: headless (null drivers), with a configuration of their own in FOLDER, never
# the player's, and its network commands on a port of its own, $retroarch_port. Needs fail().
#   start_retroarch FOLDER [CORE ROM [SETTING]]
#                                     starts it, with SETTING as a line more of its configuration;
#                                     returns once its game runs (its states and battery RAM go to
#                                     FOLDER), or without CORE and ROM, once it runs without a game
#   quit_retroarch                    asks it to quit and waits until it has
#   ask_udp PORT REQUEST              prints the reply of the program at 127.0.0.1:PORT, if any
#   tell_retroarch COMMAND            sends a command that gets no reply
retroarch_port=$((20000 + RANDOM % 20000))
retroarch_pid=

ask_udp() {  # PORT REQUEST
  python3 - "$1" "$2" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.connect(("127.0.0.1", int(sys.argv[1])))
s.settimeout(1)
s.send(sys.argv[2].encode())
try:
    print(s.recv(65536).decode().strip())
except OSError:
    pass
PY
}

tell_retroarch() {  # COMMAND
  printf '%s' "$1" >"/dev/udp/127.0.0.1/$retroarch_port"
}

start_retroarch() {  # FOLDER [CORE ROM [SETTING]]
  local folder=$1
  mkdir -p "$folder"
  rm -f "$folder"/*.srm
  cat >"$folder/retroarch.cfg" <<CFG
video_driver = "null"
audio_driver = "null"
input_driver = "null"
joypad_driver = "null"
network_cmd_enable = "true"
network_cmd_port = "$retroarch_port"
savefile_directory = "$folder"
savestate_directory = "$folder"
libretro_directory = "/usr/lib/x86_64-linux-gnu/libretro"
libretro_info_path = "/usr/share/libretro/info"
config_save_on_exit = "false"
savestate_auto_save = "false"
quit_press_twice = "false"
confirm_on_exit = "false"
${4:-}
CFG
  local game=() state=CONTENTLESS
  [ $# -gt 1 ] && game=(-L "$2" "$3") state=PLAYING
  retroarch --verbose --config "$folder/retroarch.cfg" "${game[@]}" >"$folder/retroarch.log" 2>&1 &
  retroarch_pid=$!
  local tries
  for ((tries = 200; tries > 0; tries--)); do
    kill -0 "$retroarch_pid" 2>/dev/null || fail "RetroArch ended: $(tail -5 "$folder/retroarch.log")"
    ask_udp "$retroarch_port" GET_STATUS | grep -q "$state" && return 0
    sleep 0.1
  done
  fail "RetroArch did not start the game: $(tail -5 "$folder/retroarch.log")"
}

quit_retroarch() {
  ask_udp "$retroarch_port" QUIT >/dev/null
  local tries
  for ((tries = 100; tries > 0; tries--)); do
    kill -0 "$retroarch_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$retroarch_pid" 2>/dev/null && fail "RetroArch did not quit"
  wait "$retroarch_pid" 2>/dev/null || true
  retroarch_pid=
}
