#!/usr/bin/env bash
# Drives the built program in a real X server by keyboard only, as a player would: opens
# "Super Korvalla 2", loads a save state through the file dialog, types a gold value, arms a cheat,
# saves, dismisses the "Saved!" box, leaves through "E&xit", and checks the file's bytes.
# Usage: end_to_end_test.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
server= app=
finish() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
settle() { sleep 0.3; }  # lets a menu open or close before the next key

# The fixture: 0x1100 bytes of 0xAA, with 7 in the gold byte at 0x104C.
state=$work/super2.zs1
head -c 4352 /dev/zero | tr '\0' '\252' >"$state"
printf '\007' | dd of="$state" bs=1 seek=$((0x104C)) conv=notrunc status=none
cp "$state" "$work/expected"
printf '\011' | dd of="$work/expected" bs=1 seek=$((0x104C)) conv=notrunc status=none
head -c 14 /dev/zero | tr '\0' '\001' | dd of="$work/expected" bs=1 seek=$((0x105F)) conv=notrunc status=none

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$program" 2>"$work/program.log" &
app=$!

# Waits up to 10 s for a window whose whole name is $1 and prints its ids.
windows() { timeout 10 xdotool search --sync --name "^$1\$" || fail "no window named '$1'"; }
focus() { xdotool windowfocus --sync "$1"; }
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }

main=$(windows "Drevvik's Korvalla Editor")
focus "$main"
xdotool key alt+e; settle
xdotool key Down Right; settle          # "Snes"
xdotool key Down Return                 # "Super Korvalla 2"
editor=$(windows "Super Korvalla 2")
focus "$editor"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the editor asks to be shown in the task bar"

xdotool key alt+f; settle
xdotool key l                           # "&Load"
for _ in $(seq 100); do [ "$(focused_name)" = Open ] && break; sleep 0.1; done
[ "$(focused_name)" = Open ] || fail "the file dialog did not take the focus"
xdotool type --delay 5 "$state"
xdotool key Return

# Without a window manager the focus falls to the root window when the dialog closes.
for _ in $(seq 100); do xdotool search --name '^Open$' >/dev/null || break; sleep 0.1; done
focus "$editor"
xdotool key Tab ctrl+a 9                # the gold box: Command1 has the focus at first
xdotool key Tab space                   # "All Weapons"
xdotool key shift+Tab shift+Tab space   # "Save!"

box=
for _ in $(seq 100); do
  box=$(xdotool search --name '^Super Korvalla 2$' | grep -vx "$editor" | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no \"Saved!\" box appeared"
focus "$box"
xdotool key Return
for _ in $(seq 100); do xdotool search --name '^Super Korvalla 2$' | grep -qvx "$editor" || break; sleep 0.1; done

focus "$editor"
xdotool key alt+f; settle
xdotool key x                           # "E&xit" ends the program
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after E&xit"
wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
app=

cmp "$state" "$work/expected" || fail "the saved bytes differ: $(cmp -l "$state" "$work/expected" | head)"
echo "end-to-end: 1 passed, 0 failed"
