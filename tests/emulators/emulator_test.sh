#!/usr/bin/env bash
# The emulators judge the editor: an emulator runs a test cartridge (nes_probe.s, snes_probe.s) and
# writes a state, the editor edits it through a game's table, the emulator loads it and runs on,
# and the cartridge copies its work RAM into its battery RAM, where the edited values must show.
# The live runs edit the running cartridge instead, through an editor window driven by keyboard
# (live_editor), and the battery RAM the emulator writes when it quits must show the edits.
# Usage: emulator_test.sh libretro|retroarch|fceux|mednafen|wasm|live-retroarch|live-fceux TOOLS
#        emulator_test.sh live-windows TOOLS WINE_RUN WINE_PREFIX LIVE_EDITOR_EXE
# TOOLS holds nes_probe.nes, snes_probe.sfc, libretro_host, edit_state and live_editor (and, for
# wasm, the fetched cores in wasm-cores/); live-windows runs the Windows build's live_editor under
# wine instead, and needs only the cartridges in TOOLS.
set -euo pipefail
emulator=$1
tools=$(cd "$2" && pwd)
desktop_budget=100
[ "$emulator" = live-windows ] && desktop_budget=220  # wine starts each window slowly
source "$(dirname "$0")/../desktop_session.sh"
source "$(dirname "$0")/headless_retroarch.sh"
cores=/usr/lib/x86_64-linux-gnu/libretro

byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' \n'; }
expect_byte() {  # FILE OFFSET VALUE WHAT
  local got
  got=$(byte_at "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: the emulated program read $got at $(printf '$%04X' "$2"), not $3"
  echo "ok: $4"
}
# Edits FILE as GAME with the edits that follow, and checks the format the editor named.
edit() {  # FORMAT GAME FILE EDIT...
  local format=$1 said
  shift
  said=$("$tools/edit_state" "$@") || fail "the editor refused $2: $said"
  [ "$said" = "$format" ] || fail "the editor read $2 as '$said', not '$format'"
}
# A state of the other console is refused and left as it was.
expect_refusal() {  # GAME FILE MESSAGE
  local before said
  before=$(md5sum <"$2")
  if said=$("$tools/edit_state" "$1" "$2" 2>&1); then fail "$1 edited $2"; fi
  [ "$said" = "\"$2\" $3" ] || fail "$1 refused $2 saying: $said"
  [ "$(md5sum <"$2")" = "$before" ] || fail "$1 changed $2 while refusing it"
  echo "ok: $1 refuses $(basename "$2")"
}

# The checks of an NES state written for the probe; $1 runs the emulator on the state in $2 and
# leaves the battery RAM in $3.
judge_nes() {  # RUN STATE FORMAT
  local run=$1 state=$2 format=$3
  cp "$state" "$work/nes1.state"
  edit "$format" Nes1 "$work/nes1.state" Text1=9
  "$run" "$work/nes1.state" "$work/nes1.battery"
  expect_byte "$work/nes1.battery" $((0x3F)) 9 "$format: Korvalla 1's lives"

  cp "$state" "$work/nes4.state"
  edit "$format" Nes4 "$work/nes4.state" Command2 "Combo1=Spinning Dino"
  "$run" "$work/nes4.state" "$work/nes4.battery"
  expect_byte "$work/nes4.battery" $((0x9C)) 255 "$format: Korvalla 4's All Items"
  expect_byte "$work/nes4.battery" $((0x9F)) 255 "$format: Korvalla 4's last item"
  expect_byte "$work/nes4.battery" $((0x9A)) 5 "$format: Korvalla 4's dino"
  expect_byte "$work/nes4.battery" $((0x85)) $((0x85)) "$format: a byte no cheat names"

  cp "$state" "$work/snes.state"
  expect_refusal Snes2 "$work/snes.state" "is an NES state ($format); Super Korvalla 2 edits SNES states."
}

judge_snes() {  # RUN STATE FORMAT
  local run=$1 state=$2 format=$3
  cp "$state" "$work/snes2.state"
  edit "$format" Snes2 "$work/snes2.state" Text1=9 Command3 Command9
  "$run" "$work/snes2.state" "$work/snes2.battery"
  expect_byte "$work/snes2.battery" $((0x439)) 9 "$format: Super Korvalla 2's gold"
  expect_byte "$work/snes2.battery" $((0x44C)) 1 "$format: the first of All Weapons"
  expect_byte "$work/snes2.battery" $((0x459)) 1 "$format: the last of All Weapons"
  expect_byte "$work/snes2.battery" $((0x45A)) $(((0x5A + 0x44) % 256)) "$format: the byte after All Weapons"
  expect_byte "$work/snes2.battery" $((0x11E)) 208 "$format: 13 Hearts"

  cp "$state" "$work/nes.state"
  expect_refusal Nes1 "$work/nes.state" "is an SNES state ($format); Korvalla 1 edits NES states."
}

# The editor window, offscreen and with a home of its own, on the game running at ADDRESS; its
# output is kept in $work/live.log.
live_editor=("$tools/live_editor")
run_live_editor() {  # ADDRESS GAME EDIT...
  mkdir -p -m 700 "$work/live-home"
  HOME=$work/live-home XDG_RUNTIME_DIR=$work/live-home XDG_CONFIG_HOME=$work/live-home/config \
    QT_QPA_PLATFORM=offscreen "${live_editor[@]}" "$@" >"$work/live.log" 2>"$work/live.err"
}
live_edit() {  # ADDRESS GAME EDIT...
  run_live_editor "$@" ||
    fail "the editor did not save $2 into the running game: $(cat "$work/live.log" "$work/live.err" | grep -v plugin)"
  cat "$work/live.log"
}
# The window refuses the game at ADDRESS with MESSAGE, and writes nothing.
live_refusal() {  # ADDRESS GAME MESSAGE
  if run_live_editor "$1" "$2" Text1=5; then
    fail "$2 saved into the game at $1: $(cat "$work/live.log")"
  fi
  grep -qF "| $3 |" "$work/live.log" ||
    fail "$2 refused the game at $1 saying: $(cat "$work/live.log" "$work/live.err" | grep -v plugin)"
  echo "ok: $2 refuses the game at $1"
}
# A program that answers every datagram with words of its own, on 127.0.0.1:PORT, until killed.
stranger_on() {  # PORT
  python3 - "$1" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
while True:
    data, peer = s.recvfrom(65536)
    s.sendto(b"HELLO 1\n", peer)
PY
  stranger=$!
}
# The live checks of an NES game that runs at ADDRESS and writes its battery RAM to BATTERY when
# QUIT (a function) ends it; EMULATOR is how the editor names the emulator.
judge_live_nes() {  # ADDRESS QUIT BATTERY WHAT EMULATOR
  local address=$1 quit=$2 battery=$3 what=$4 emulator=$5
  live_edit "$address" Nes1 Text1=9
  live_edit "$address" Nes4 Command2 "Combo1=Spinning Dino"
  # A save that is undone leaves the byte as the game had it: 9, from the first save.
  live_edit "$address" Nes1 Text1=7 --undo
  live_refusal "$address" Snes2 "$emulator runs nes_probe with nes (NES); Super Korvalla 2 edits SNES games."
  "$quit"
  expect_byte "$battery" $((0x3F)) 9 "$what: Korvalla 1's lives, live, and the undo of 7"
  expect_byte "$battery" $((0x9C)) 255 "$what: Korvalla 4's All Items, live"
  expect_byte "$battery" $((0x9F)) 255 "$what: Korvalla 4's last item, live"
  expect_byte "$battery" $((0x9A)) 5 "$what: Korvalla 4's dino, live"
  expect_byte "$battery" $((0x85)) $((0x85)) "$what: a byte no cheat names, live"
}

case $emulator in
libretro)
  # Each core by itself, loaded with dlopen: its own state, without a front end around it.
  core=
  run_core() { "$tools/libretro_host" run "$core" "$rom" "$1" 10 "$2"; }
  core=$cores/nestopia_libretro.so rom=$tools/nes_probe.nes
  "$tools/libretro_host" save "$core" "$rom" 10 "$work/probe.nst"
  judge_nes run_core "$work/probe.nst" Nestopia
  for profile in accuracy balanced performance; do
    core=$cores/bsnes_mercury_${profile}_libretro.so rom=$tools/snes_probe.sfc
    "$tools/libretro_host" save "$core" "$rom" 10 "$work/probe.bst"
    judge_snes run_core "$work/probe.bst" bsnes-mercury
  done
  # A cartridge whose state is longer than its RAM explains (extra chips) cannot be placed.
  cat "$work/probe.bst" <(head -c 3000 /dev/zero) >"$work/longer.bst"
  expect_refusal Snes2 "$work/longer.bst" "is a bsnes-mercury state whose work RAM cannot be placed (a cartridge with extra chips, or a damaged state)."
  ;;

retroarch)
  # RetroArch 1.14, headless, told what to do through its network commands; it writes the battery
  # RAM into its folder when it quits.
  folder=$work/retroarch
  start_ra() { start_retroarch "$folder" "$@"; app=$retroarch_pid; }
  quit_ra() { quit_retroarch; app=; }
  # Asks for a state until one is written, then quits.
  ra_state() {  # CORE ROM STATE
    local written
    written=$folder/$(basename "${2%.*}").state
    rm -f "$written"
    start_ra "$1" "$2"
    for _ in $(seq 100); do
      tell_retroarch SAVE_STATE
      sleep 0.2
      [ -s "$written" ] && break
    done
    quit_ra
    cp "$written" "$3" || fail "RetroArch wrote no state: $(tail -5 "$folder/retroarch.log")"
  }
  run_ra() {  # STATE BATTERY; the state loads by itself at start, as RetroArch's automatic state
    local name
    name=$(basename "${rom%.*}")
    cp "$1" "$folder/$name.state.auto"
    start_ra "$core" "$rom" 'savestate_auto_load = "true"'
    grep -q 'Loading state' "$folder/retroarch.log" || fail "RetroArch loaded no state: $(tail -5 "$folder/retroarch.log")"
    sleep 1  # a second of emulation, for the cartridge to copy its work RAM
    quit_ra
    cp "$folder/$name.srm" "$2" || fail "RetroArch wrote no battery RAM"
  }
  core=$cores/nestopia_libretro.so rom=$tools/nes_probe.nes
  ra_state "$core" "$rom" "$work/probe.state"
  head -c 6 "$work/probe.state" | grep -q '#RZIPv' || fail "RetroArch's state is not compressed"
  judge_nes run_ra "$work/probe.state" "RetroArch with Nestopia"
  core=$cores/bsnes_mercury_balanced_libretro.so rom=$tools/snes_probe.sfc
  ra_state "$core" "$rom" "$work/probe.state"
  judge_snes run_ra "$work/probe.state" "RetroArch with bsnes-mercury"
  ;;

fceux)
  # FCEUX under X, driven by Lua scripts: one writes a state, the other loads one, runs and writes
  # the battery RAM out.
  desktop_start
  fceux_lua() {  # SCRIPT
    timeout -s KILL 30 /usr/games/fceux --sound 0 --loadlua "$1" "$tools/nes_probe.nes" >"$work/fceux.log" 2>&1 ||
      fail "FCEUX failed: $(tail -5 "$work/fceux.log")"
  }
  cat >"$work/save.lua" <<LUA
for i = 1, 10 do emu.frameadvance() end
local state = savestate.create("$work/probe.fc0")
savestate.save(state)
savestate.persist(state)
emu.exit()
LUA
  run_fceux() {  # STATE BATTERY
    cat >"$work/run.lua" <<LUA
local state = savestate.create("$1")
savestate.load(state)
for i = 1, 10 do emu.frameadvance() end
local out = io.open("$2", "wb")
for address = 0x6000, 0x67FF do out:write(string.char(memory.readbyte(address))) end
out:close()
emu.exit()
LUA
    fceux_lua "$work/run.lua"
    [ -s "$2" ] || fail "FCEUX did not run the state: $(tail -5 "$work/fceux.log")"
  }
  fceux_lua "$work/save.lua"
  [ -s "$work/probe.fc0" ] || fail "FCEUX wrote no state: $(tail -5 "$work/fceux.log")"
  judge_nes run_fceux "$work/probe.fc0" FCEUX
  # The compressed state FCEUX writes for its save key, kept with the tests.
  judge_nes run_fceux "$(dirname "$0")/../fixtures/fceux.fc0" FCEUX
  ;;

mednafen)
  # Mednafen under X with its automatic state: written when it ends, loaded when it starts; its
  # battery RAM is written when it ends.
  desktop_start
  mednafen_run() {  # ROM ARGS...
    local rom=$1
    shift
    /usr/games/mednafen -sound 0 -autosave 1 "$@" "$rom" >"$work/mednafen.log" 2>&1 &
    app=$!
    sleep 2  # two seconds of emulation
    kill -TERM "$app"
    wait "$app" 2>/dev/null || true
    app=
  }
  for system in nes snes snes_faust; do
    rm -rf "$HOME/.mednafen/mcs" "$HOME/.mednafen/sav"
    rom=$tools/nes_probe.nes module=()
    [ "$system" = nes ] || rom=$tools/snes_probe.sfc
    [ "$system" = snes_faust ] && module=(-force_module snes_faust)
    mednafen_run "$rom" "${module[@]}"
    ls "$HOME/.mednafen/mcs/"*.mca >/dev/null 2>&1 || fail "Mednafen wrote no state: $(tail -5 "$work/mednafen.log")"
    cp "$HOME"/.mednafen/mcs/*.mca "$work/probe.mca"
    run_mednafen() {  # STATE BATTERY
      cp "$1" "$HOME"/.mednafen/mcs/*.mca
      rm -f "$HOME"/.mednafen/sav/*
      mednafen_run "$rom" "${module[@]}"
      cp "$HOME"/.mednafen/sav/* "$2" || fail "Mednafen wrote no battery RAM"
    }
    if [ "$system" = nes ]; then judge_nes run_mednafen "$work/probe.mca" Mednafen
    else judge_snes run_mednafen "$work/probe.mca" Mednafen; fi
  done
  ;;
wasm)
  # The cores of the web players (snes9x, FCEUmm, Nestopia in RetroArch built to WebAssembly), run
  # in node. Each state the core's RetroArch takes is judged as it is (its "RASTATE" blocks), as
  # the core's own state without them, and compressed with RZIP as RetroArch compresses it; and
  # snes9x's also as the standalone snes9x keeps it, in gzip, which the core reads ungzipped.
  cores=$tools/wasm-cores
  "$(dirname "$0")/../../tools/fetch-wasm-cores.sh" "$cores"
  run_wasm() {  # STATE BATTERY
    node "$(dirname "$0")/wasm_core.mjs" run "$core" "$rom" "$1" 10 "$2" ||
      fail "the $name core did not run the state"
  }
  run_wasm_ungzipped() {  # STATE BATTERY
    gzip -dc <"$1" >"$1.ungzipped"
    run_wasm "$1.ungzipped" "$2"
  }
  # The core's own state inside RetroArch's blocks; RetroArch's RZIP around them.
  bare() { python3 - "$1" "$2" <<'PY'
import sys
blocks = open(sys.argv[1], "rb").read()
at = 8
while blocks[at:at + 4] != b"MEM ":
    at += 8 + ((int.from_bytes(blocks[at + 4:at + 8], "little") + 7) & ~7)
size = int.from_bytes(blocks[at + 4:at + 8], "little")
open(sys.argv[2], "wb").write(blocks[at + 8:at + 8 + size])
PY
  }
  rzip() { python3 - "$1" "$2" <<'PY'
import sys, zlib
data, chunk = open(sys.argv[1], "rb").read(), 128 * 1024
out = b"#RZIPv\x01#" + chunk.to_bytes(4, "little") + len(data).to_bytes(8, "little")
for at in range(0, len(data), chunk):
    packed = zlib.compress(data[at:at + chunk])
    out += len(packed).to_bytes(4, "little") + packed
open(sys.argv[2], "wb").write(out)
PY
  }
  for name in snes9x fceumm nestopia; do
    core=$cores/$name/${name}_libretro.js
    case $name in
    snes9x) rom=$tools/snes_probe.sfc judge=judge_snes format=snes9x ;;
    fceumm) rom=$tools/nes_probe.nes judge=judge_nes format=FCEUmm ;;
    nestopia) rom=$tools/nes_probe.nes judge=judge_nes format=Nestopia ;;
    esac
    node "$(dirname "$0")/wasm_core.mjs" save "$core" "$rom" 60 "$work/probe.state" ||
      fail "the $name core wrote no state"
    "$judge" run_wasm "$work/probe.state" "RetroArch with $format"
    bare "$work/probe.state" "$work/probe.core"
    "$judge" run_wasm "$work/probe.core" "$format"
    rzip "$work/probe.state" "$work/probe.rzip"
    "$judge" run_wasm "$work/probe.rzip" "RetroArch with $format"
    if [ "$name" = snes9x ]; then
      gzip -c "$work/probe.core" >"$work/probe.000"
      "$judge" run_wasm_ungzipped "$work/probe.000" snes9x
    fi
  done
  ;;
live-windows)
  # The Windows build's window under wine, against the same RetroArch: its network commands are the
  # same UDP on Windows. wine hands no QT_ variable on, so the platform is an argument.
  live_editor=("$3" "$4" "$5" -platform offscreen)
  ;&
live-retroarch)
  # RetroArch with each core, running the cartridges; the editor connects through the network
  # commands of a configuration of the test's own.
  port=$retroarch_port
  start_ra() { start_retroarch "$work/saves" "$@"; app=$retroarch_pid; }
  quit_ra() { quit_retroarch; app=; }
  start_ra "$cores/nestopia_libretro.so" "$tools/nes_probe.nes"
  # Nestopia has no memory map: the work-RAM commands reach its work RAM.
  judge_live_nes "127.0.0.1:$port" quit_ra "$work/saves/nes_probe.srm" "RetroArch with Nestopia" "RetroArch 1.14.0"

  start_ra "$cores/bsnes_mercury_balanced_libretro.so" "$tools/snes_probe.sfc"
  live_edit "127.0.0.1:$port" Snes2 Text1=9 Command3 Command9
  live_refusal "127.0.0.1:$port" Nes1 "RetroArch 1.14.0 runs snes_probe with super_nes (SNES); Korvalla 1 edits NES games."
  quit_ra
  battery=$work/saves/snes_probe.srm
  expect_byte "$battery" $((0x439)) 9 "RetroArch with bsnes-mercury: Super Korvalla 2's gold, live"
  expect_byte "$battery" $((0x44C)) 1 "RetroArch with bsnes-mercury: the first of All Weapons, live"
  expect_byte "$battery" $((0x459)) 1 "RetroArch with bsnes-mercury: the last of All Weapons, live"
  expect_byte "$battery" $((0x45A)) $(((0x5A + 0x44) % 256)) "RetroArch with bsnes-mercury: the byte after All Weapons"
  expect_byte "$battery" $((0x11E)) 208 "RetroArch with bsnes-mercury: 13 Hearts, live"

  # RetroArch without a game, nothing answering, and a program that is no emulator.
  start_ra
  live_refusal "127.0.0.1:$port" Snes2 "RetroArch 1.14.0 runs no game: start the game in it first."
  quit_ra
  live_refusal "127.0.0.1:$port" Snes2 "Nothing answered on 127.0.0.1:$port: in RetroArch, turn on Settings > Network > Network Commands; in FCEUX, run the script korvalla-live.lua (File > Lua > New Lua Script Window). Mednafen cannot be reached while it runs."
  stranger_on "$port"
  app=$stranger
  stranger_answers() { ask_udp "$port" GET_STATUS | grep -q HELLO; }
  wait_for 10 stranger_answers || fail "the stand-in program did not start"
  live_refusal "127.0.0.1:$port" Snes2 "The program on 127.0.0.1:$port answered \"HELLO 1\" to GET_STATUS, which is no emulator's answer. Nothing was read."
  ;;

live-fceux)
  # FCEUX under X, running the script that comes with the program on a port of the test's own.
  desktop_start
  port=$((20000 + RANDOM % 20000))
  KORVALLA_LIVE_PORT=$port timeout -s KILL 60 /usr/games/fceux --sound 0 \
    --loadlua "$(dirname "$0")/../../app/fceux/korvalla-live.lua" "$tools/nes_probe.nes" >"$work/fceux.log" 2>&1 &
  fceux_pid=$! app=$fceux_pid
  fceux_answers() { kill -0 "$fceux_pid" 2>/dev/null || return 2; ask_udp "$port" GET_STATUS | grep -q PLAYING; }
  wait_for 20 fceux_answers || fail "FCEUX's script did not answer: $(tail -5 "$work/fceux.log")"
  # FCEUX ignores SIGTERM; the script's QUIT ends it as its own Exit does, writing the battery RAM.
  quit_fceux() {
    ask_udp "$port" QUIT >/dev/null
    fceux_ended() { ! kill -0 "$fceux_pid" 2>/dev/null; }
    wait_for 10 fceux_ended || fail "FCEUX did not quit: $(tail -5 "$work/fceux.log")"
    app=
  }
  judge_live_nes "127.0.0.1:$port" quit_fceux "$HOME/.fceux/sav/nes_probe.sav" FCEUX FCEUX
  ;;
*)
  fail "no emulator '$emulator'"
  ;;
esac
echo "PASS: $emulator"
