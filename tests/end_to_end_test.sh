#!/usr/bin/env bash
# Drives the built program in a real X server under the openbox window manager, by keyboard only,
# as a player would: opens "Super Korvalla 2" (a window kept out of the task bar), loads a save
# state through the file dialog, types a gold value, arms a cheat, saves, dismisses the "Saved!"
# box, checks the file's bytes, takes the save back with "&Undo Save", checks that the file is as it
# was, and leaves through "E&xit". After each dialog the focus must come back to the editor by itself.
# Usage: end_to_end_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/desktop_session.sh"
settle() { sleep 0.3; }  # lets a menu open or close before the next key

# The fixture: 0x1100 bytes of 0xAA, with 7 in the gold byte at 0x104C.
state=$work/super2.zs1
head -c 4352 /dev/zero | tr '\0' '\252' >"$state"
printf '\007' | dd of="$state" bs=1 seek=$((0x104C)) conv=notrunc status=none
cp "$state" "$work/original"
cp "$state" "$work/expected"
printf '\011' | dd of="$work/expected" bs=1 seek=$((0x104C)) conv=notrunc status=none
head -c 14 /dev/zero | tr '\0' '\001' | dd of="$work/expected" bs=1 seek=$((0x105F)) conv=notrunc status=none

desktop_start

"$program" 2>"$work/program.log" &
app=$!

focused() { xdotool getwindowfocus 2>/dev/null || true; }
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }
# Waits up to 10 s for the window with id $1 to have the focus; $2 says when.
expect_focus() {
  for _ in $(seq 100); do [ "$(focused)" = "$1" ] && return; sleep 0.1; done
  fail "the focus is not in the editor $2 but in '$(focused_name)'"
}
gone() { for _ in $(seq 100); do xdotool search --name "^$1\$" | grep -qvx "$2" || return 0; sleep 0.1; done; fail "'$1' did not close"; }

main=$(windows "Drevvik's Korvalla Editor")
expect_focus "$main" "at start"
xdotool key alt+e; settle
xdotool key Down Right; settle          # "Snes"
xdotool key Down Return                 # "Super Korvalla 2"
editor=$(windows "Super Korvalla 2")
expect_focus "$editor" "once it opened"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the editor asks to be shown in the task bar"

xdotool key alt+f; settle
xdotool key l                           # "&Load"
for _ in $(seq 100); do [ "$(focused_name)" = Open ] && break; sleep 0.1; done
[ "$(focused_name)" = Open ] || fail "the file dialog did not take the focus"
xdotool type --delay 5 "$state"
settle                                  # the name's completion list, if any, settles
xdotool key Return
gone Open none
expect_focus "$editor" "after the file dialog"

xdotool key Tab ctrl+a 9                # the gold box: Command1 had the focus before the dialog
xdotool key Tab space                   # "All Weapons"
xdotool key shift+Tab shift+Tab space   # "Save!"

# Waits for a box titled like the editor, expects it to have the focus, and dismisses it; $1 names it.
answer_box() {
  local box=
  for _ in $(seq 100); do
    box=$(xdotool search --name '^Super Korvalla 2$' | grep -vx "$editor" | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no $1 box appeared"
  expect_focus "$box" "but its $1 box"
  xdotool key Return
  gone "Super Korvalla 2" "$editor"
  expect_focus "$editor" "after the $1 box"
}
answer_box '"Saved!"'
cmp "$state" "$work/expected" || fail "the saved bytes differ: $(cmp -l "$state" "$work/expected" | head)"

xdotool key alt+f; settle
xdotool key u                           # "&Undo Save"
answer_box "undo"
cmp "$state" "$work/original" || fail "the undo left other bytes: $(cmp -l "$state" "$work/original" | head)"

xdotool key alt+f; settle
xdotool key x                           # "E&xit" ends the program
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after E&xit"
wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
app=

echo "end-to-end: 1 passed, 0 failed"
