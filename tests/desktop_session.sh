# Sourced by the tests that run the program on a real desktop. It makes the work folder $work, and
# on exit ends the program whose process id is in $app, the desktop, and removes $work.
# desktop_start starts Xvfb and the openbox window manager, with HOME and the XDG folders inside
# $work; desktop_stop ends both.

work=$(mktemp -d)
app=
finish() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  desktop_stop
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop_start() {
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
  export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  desktop_server=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(cat "$work/display")

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  desktop_manager=$!
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start: $(cat "$work/openbox.log")"
}

desktop_stop() {
  [ -n "${desktop_manager:-}" ] && kill "$desktop_manager" 2>/dev/null
  [ -n "${desktop_server:-}" ] && kill "$desktop_server" 2>/dev/null
  desktop_manager= desktop_server=
}

# Waits up to 10 s for a window whose whole name is $1 and prints its ids.
windows() { timeout 10 xdotool search --sync --name "^$1\$" || fail "no window named '$1'"; }
