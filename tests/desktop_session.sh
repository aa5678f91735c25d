# Sourced by the tests that run the program on a real desktop. It makes the work folder $work, and
# on any exit ends the program whose process id is in $app, the desktop, and removes $work.
# desktop_start starts Xvfb and the openbox window manager, with HOME and the XDG folders inside
# $work; desktop_stop ends both (and whatever desktop_manager names in openbox's place).
#
# The whole test runs under its own time limit ($desktop_budget seconds, below the test runner's),
# so that a test that hangs still ends through its own clean-up instead of being killed.

if [ -z "${desktop_bounded:-}" ]; then
  export desktop_bounded=1
  export desktop_budget=${desktop_budget:-60}
  exec timeout --kill-after=10 "$desktop_budget" bash "$0" "$@"
fi

work=$(mktemp -d)
# The runtime folder holds sockets (weston's), whose paths may have at most 107 bytes: it is a
# short one in /tmp, where the X server keeps its own, not in $work, as long as TMPDIR makes it.
runtime=$(mktemp -d /tmp/korvalla-XXXXXX)
app= desktop_server= desktop_manager=
finish() {
  trap - EXIT TERM INT
  stop_process "$app"
  desktop_stop
  wait 2>/dev/null || true
  rm -rf "$work" "$runtime"
}
trap finish EXIT
trap 'echo "FAIL: the test ran out of its $desktop_budget s" >&2; exit 1' TERM INT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the command $2... every 0.1 s until it succeeds, for at most $1 seconds; its status is 1 if
# the command never succeeded. A command that answers 2 cannot succeed any more, and ends the wait.
wait_for() {
  local tries=$(($1 * 10)) status
  shift
  for ((; tries > 0; tries--)); do
    status=0
    "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    [ "$status" -eq 2 ] && return 1
    sleep 0.1
  done
  return 1
}

# Ends the process $1, if there is one; one that has ended already is no failure.
stop_process() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
  fi
}

# Whether the Xvfb just started serves display $1 (2: it has ended).
x_server_answers() {
  kill -0 "$desktop_server" 2>/dev/null || return 2
  [ "$(cat "/tmp/.X$1-lock" 2>/dev/null | tr -d ' \n')" = "$desktop_server" ] &&
    xdpyinfo -display ":$1" >/dev/null 2>&1
}

# Starts Xvfb on a free display and prints its number. A display is taken only once its lock file
# names this server and the server answers there; one that another server holds makes Xvfb give
# up, and the next number is tried.
start_x_server() {
  local display attempt
  for attempt in $(seq 20); do
    display=$((100 + RANDOM % 900))
    [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] && continue
    # -noreset: the readiness probe is the server's only client, and a reset when it leaves would
    # turn away the window manager that connects next.
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    desktop_server=$!
    if wait_for 10 x_server_answers "$display"; then
      echo "$display"
      return
    fi
    stop_process "$desktop_server"
    wait "$desktop_server" 2>/dev/null || true
    desktop_server=
  done
  fail "Xvfb found no free display in 20 tries: $(cat "$work/xvfb.log")"
}

# HOME and the XDG folders inside $work, and Xvfb on a display of its own as DISPLAY.
desktop_folders_and_x_server() {
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
  export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

  # Not in a command substitution: the server must stay this shell's child, to be ended here.
  start_x_server >"$work/display"
  [ -s "$work/display" ] || exit 1
  export DISPLAY=:$(cat "$work/display")
  # The first key that xdotool sends moves the server's keyboard onto xdotool's own device, and
  # the server tells every client that the keyboard's map has changed; a window manager then takes
  # its key bindings anew, and a key that comes meanwhile goes to the focused window instead (an
  # Alt+F4 that openbox never sees). So that move is made now, before any client is there.
  xdotool key shift
}

# Starts the desktop with the window manager $desktop_window_manager: openbox (the default), xfwm4
# or metacity.
desktop_start() {
  desktop_folders_and_x_server

  local manager=${desktop_window_manager:-openbox}
  case "$manager" in
    openbox) openbox --sm-disable ;;
    xfwm4) dbus-run-session -- xfwm4 --compositor=off --sm-client-disable ;;  # its settings come over D-Bus
    metacity) metacity --no-composite --sm-disable ;;
    *) fail "no such window manager here: $manager" ;;
  esac >"$work/window-manager.log" 2>&1 &
  desktop_manager=$!
  wait_for 10 window_manager_runs || fail "$manager did not take the display in 10 s: $(cat "$work/window-manager.log")"
}

# Whether the process $1 has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

desktop_stop() {
  stop_process "${desktop_manager:-}"
  stop_process "${desktop_server:-}"
  wait ${desktop_manager:-} ${desktop_server:-} 2>/dev/null || true
  desktop_manager= desktop_server=
}

# Waits up to $2 seconds (10 unless given) for a window whose whole name is $1 and prints its ids.
# A search that meets a window closing under it fails with an X error, and is made again.
windows() {
  local seconds=${2:-10}
  wait_for "$seconds" window_named "$1" || fail "no window named '$1' within $seconds s"
  echo "$found_windows"
}
window_named() {
  found_windows=$(xdotool search --name "^$1\$" 2>/dev/null) && [ -n "$found_windows" ]
}
