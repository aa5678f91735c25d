#!/usr/bin/env bash
# The program on Wayland, under weston (its X11 back end inside Xvfb, which gives it a keyboard and
# a pointer). Without an X server the program is a Wayland client, announced by its desktop
# entry's id, and the platform test passes there; with XWayland beside it the program runs through
# X by itself, and the platform test passes there too. Weston never minimises a window, so the
# platform test also runs on X under openbox, which does.
# Usage: wayland_test.sh PROGRAM PLATFORM_TEST
set -euo pipefail
program=$1
platform_test=$2
desktop_budget=100  # seconds, below the test runner's limit
source "$(dirname "$0")/desktop_session.sh"

# Starts weston, with XWayland when $1 is --xwayland; sets WAYLAND_DISPLAY, and xwayland to the
# display XWayland serves.
weston_start() {
  desktop_folders_and_x_server
  local socket=korvalla-wayland
  weston --backend=x11-backend.so --socket=$socket --width=1024 --height=768 --idle-time=0 "$@" \
    >"$work/weston.log" 2>&1 &
  desktop_manager=$!
  wait_for 10 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start within 10 s: $(cat "$work/weston.log")"
  export WAYLAND_DISPLAY=$socket
  xwayland=
  if [ "${1:-}" = --xwayland ]; then
    wait_for 10 xwayland_listens || fail "weston offered no XWayland within 10 s: $(cat "$work/weston.log")"
  fi
  # weston takes the keyboard from X once its window has the X focus.
  output=
  wait_for 10 weston_window_shown || fail "weston's window did not appear within 10 s"
  xdotool windowfocus "$output" mousemove 512 384
}

xwayland_listens() {
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log")
  [ -n "$xwayland" ]
}
# Named before it is mapped (its icon goes to the server in between): focusing it unmapped is an
# X error that ends xdotool.
weston_window_shown() {
  output=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Weston Compositor.*/\1/p')
  [ -n "$output" ] && xwininfo -id "$output" | grep -q 'Map State: IsViewable'
}

weston_stop() {
  desktop_stop
  unset WAYLAND_DISPLAY
}

# Runs the program with WAYLAND_DEBUG until its main window is shown, as it tells on $1's display.
program_log=$work/program.log
start_program() {
  # Made here, not only by the program's own redirection: a search of it that ran before the
  # program's process had opened it would find no file, which ends the wait at once.
  : >"$program_log"
  WAYLAND_DEBUG=1 "$program" >"$program_log" 2>&1 &
  app=$!
}
stop_program() { stop_process "$app"; wait "$app" 2>/dev/null || true; app=; }
titled_on_wayland() { grep -q 'xdg_toplevel@[0-9]*\.set_title("Drevvik' "$program_log"; }

weston_start
(unset DISPLAY; QT_QPA_PLATFORM=wayland "$platform_test") >"$work/native.log" 2>&1 ||
  fail "the platform test failed on Wayland: $(grep -v -e '^QWARN' -e '^QDEBUG' "$work/native.log" | tail -n 20)"
(weston_x=$DISPLAY; unset DISPLAY; start_program
 trap stop_program EXIT
 export DISPLAY=$weston_x  # the program has no X server; xdotool types into weston's
 wait_for 10 titled_on_wayland ||
   fail "the program showed no main window on Wayland within 10 s: $(tail -n 5 "$program_log")"
 grep -q 'set_app_id("org.korvalla.Editor")' "$program_log" ||
   fail "the program does not name itself org.korvalla.Editor on Wayland: $(grep set_app_id "$program_log")"
 # The player ends it from its File menu by keyboard; weston passes X's keys to the window that
 # has its keyboard.
 logged() { grep -q "$1" "$program_log"; }
 wait_for 10 logged 'wl_keyboard@[0-9]*\.enter(' || fail "weston gave the program no keyboard within 10 s"
 # Held until the menu is shown: weston dismisses a menu whose grab names a key event older than
 # the last one (the keys' release), as it would for keys long let go.
 xdotool keydown alt+f
 wait_for 10 logged '] xdg_popup@[0-9]*\.configure(' || fail "Alt+F opened no File menu on Wayland within 10 s"
 xdotool keyup alt+f key x
 wait_for 10 ended "$app" || fail "the program did not end within 10 s of its File menu's Exit on Wayland"
 wait "$app" || fail "the program ended with status $? on Wayland: $(tail -n 5 "$program_log")"
 app=)
weston_stop

weston_start --xwayland
(unset WAYLAND_DISPLAY; DISPLAY=$xwayland QT_QPA_PLATFORM=xcb "$platform_test") >"$work/xwayland.log" 2>&1 ||
  fail "the platform test failed through XWayland: $(grep -v -e '^QWARN' -e '^QDEBUG' "$work/xwayland.log" | tail -n 20)"
(export DISPLAY=$xwayland; start_program
 shown=0
 wait_for 10 window_named "Drevvik's Korvalla Editor" || shown=$?
 stop_program
 [ "$shown" -eq 0 ] || fail "the program did not show its main window through XWayland within 10 s: $(tail -n 5 "$program_log")"
 ! grep -q 'xdg_toplevel' "$program_log" || fail "with XWayland there, the program still ran as a Wayland client")
weston_stop

desktop_start
QT_QPA_PLATFORM=xcb "$platform_test" >"$work/openbox.log" 2>&1 ||
  fail "the platform test failed on X under openbox: $(grep -v -e '^QWARN' -e '^QDEBUG' "$work/openbox.log" | tail -n 20)"
desktop_stop

echo "wayland: 1 passed, 0 failed"
