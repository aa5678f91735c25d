#!/usr/bin/env bash
# Drives the built program in a real X server under the openbox window manager, by keyboard only,
# as a player would: opens "Super Korvalla 2" (a window kept out of the task bar), loads a save
# state through the file dialog, types a gold value, arms a cheat, saves, dismisses the "Saved!"
# box, checks the file's bytes, takes the save back with "&Undo Save", checks that the file is as it
# was. Then "Korvalla 4T" saves into an empty file, which grows, "Korvalla 1" saves inside the part
# it added, and the undo in "Korvalla 4T" must be refused with the file left as both saves made it.
# It leaves through "E&xit". After each dialog the focus must come back to the editor by itself.
# Usage: end_to_end_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/desktop_session.sh"
settle() { sleep 0.3; }  # lets the name's completion list settle before the next key
# For half a second after a box closes, the editor takes back a focus that the window manager hands
# to another of the program's windows; the test leaves it that moment before it switches windows.
let_focus_settle() { sleep 0.6; }

# The fixture: 0x1100 bytes of 0xAA, with 7 in the gold byte at 0x104C.
state=$work/super2.zs1
head -c 4352 /dev/zero | tr '\0' '\252' >"$state"
printf '\007' | dd of="$state" bs=1 seek=$((0x104C)) conv=notrunc status=none
cp "$state" "$work/original"
cp "$state" "$work/expected"
printf '\011' | dd of="$work/expected" bs=1 seek=$((0x104C)) conv=notrunc status=none
head -c 14 /dev/zero | tr '\0' '\001' | dd of="$work/expected" bs=1 seek=$((0x105F)) conv=notrunc status=none

desktop_start
# Out of the way: a menu that opens under the pointer would choose the entry beneath it.
xdotool mousemove 1023 767

"$program" 2>"$work/program.log" &
app=$!

# Waits up to 10 s until exactly $1 of the program's menus are open, so that the next key goes to
# the menu; $2 says which. A menu is a window of the program's that the window manager does not
# manage (Qt marks a menu's type only the first time it opens).
menus_open() {
  local count id
  for _ in $(seq 100); do
    count=0
    for id in $(xdotool search --onlyvisible --classname korvalla-editor 2>/dev/null); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && count=$((count + 1))
    done
    [ "$count" -eq "$1" ] && return
    sleep 0.1
  done
  fail "$2 did not open within 10 s ($count menus open)"
}
focused() { xdotool getwindowfocus 2>/dev/null || true; }
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }
# Waits up to 10 s for the window with id $1 to have the focus; $2 says when.
expect_focus() {
  for _ in $(seq 100); do [ "$(focused)" = "$1" ] && return; sleep 0.1; done
  fail "the focus is not in the editor $2 but in '$(focused_name)'"
}
gone() { for _ in $(seq 100); do xdotool search --name "^$1\$" | grep -qvx "$2" || return 0; sleep 0.1; done; fail "'$1' did not close"; }

main=$(windows "Drevvik's Korvalla Editor")
sigign=$(awk '/^SigIgn:/ { print $2 }' "/proc/$app/status")
(( 0x$sigign & (1 << (25 - 1)) )) || fail "the program does not ignore SIGXFSZ: a file-size limit would kill it mid-save"
expect_focus "$main" "at start"
xdotool key alt+e; menus_open 1 '"&Editors"'
xdotool key Down Right; menus_open 2 '"Snes"'
xdotool key Down Return                 # "Super Korvalla 2"
editor=$(windows "Super Korvalla 2")
expect_focus "$editor" "once it opened"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the editor asks to be shown in the task bar"

# Loads $1 through "&Load" and the file dialog into the editor with id $2.
load_through_dialog() {
  xdotool key alt+f; menus_open 1 '"&File"'
  xdotool key l                         # "&Load"
  for _ in $(seq 100); do [ "$(focused_name)" = Open ] && break; sleep 0.1; done
  [ "$(focused_name)" = Open ] || fail "the file dialog did not take the focus within 10 s"
  xdotool type --delay 5 "$1"
  settle                                # the name's completion list, if any, settles
  xdotool key Return
  gone Open none
  expect_focus "$2" "after the file dialog"
}
load_through_dialog "$state" "$editor"

xdotool key Tab ctrl+a 9                # the gold box: Command1 had the focus before the dialog
xdotool key Tab space                   # "All Weapons"
xdotool key shift+Tab shift+Tab space   # "Save!"

# Waits for a box titled like the editor $2 (id $3), expects it to have the focus, and dismisses
# it; $1 names it.
answer_box() {
  local box=
  for _ in $(seq 100); do
    box=$(xdotool search --name "^$2\$" | grep -vx "$3" | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no $1 box appeared within 10 s"
  expect_focus "$box" "but its $1 box"
  xdotool key Return
  gone "$2" "$3"
  expect_focus "$3" "after the $1 box"
}
answer_box '"Saved!"' "Super Korvalla 2" "$editor"
cmp "$state" "$work/expected" || fail "the saved bytes differ: $(cmp -l "$state" "$work/expected" | head)"

xdotool key alt+f; menus_open 1 '"&File"'
xdotool key u                           # "&Undo Save"
answer_box "undo" "Super Korvalla 2" "$editor"
cmp "$state" "$work/original" || fail "the undo left other bytes: $(cmp -l "$state" "$work/original" | head)"

# Two editors on one file. The expected file: 0x20A0 bytes, "All Items" 0xFF at 0x209C..0x209F,
# and 5 lives at 0x203F.
shared=$work/shared.ss0
: >"$shared"
head -c $((0x20A0)) /dev/zero >"$work/both"
printf '\377\377\377\377' | dd of="$work/both" bs=1 seek=$((0x209C)) conv=notrunc status=none
printf '\005' | dd of="$work/both" bs=1 seek=$((0x203F)) conv=notrunc status=none

let_focus_settle
xdotool windowactivate --sync "$main"
expect_focus "$main" "of the main window"
xdotool key alt+e; menus_open 1 '"&Editors"'
xdotool key Right; menus_open 2 '"Nes"'  # "Korvalla 1" is chosen
xdotool key Down Down Down Return       # "Korvalla 4"
nes4=$(windows "Korvalla 4T")
expect_focus "$nes4" "once it opened"
load_through_dialog "$shared" "$nes4"
xdotool key Tab space                   # "All Items": Command1 had the focus before the dialog
xdotool key shift+Tab space             # "Save!"
answer_box '"Saved!"' "Korvalla 4T" "$nes4"

let_focus_settle
xdotool windowactivate --sync "$main"
expect_focus "$main" "of the main window"
xdotool key alt+e; menus_open 1 '"&Editors"'
xdotool key Right; menus_open 2 '"Nes"'
xdotool key Return                      # "Korvalla 1"
nes1=$(windows "Korvalla 1")
expect_focus "$nes1" "once it opened"
load_through_dialog "$shared" "$nes1"
xdotool key ctrl+a 5                    # the lives box
xdotool key Tab space                   # "Save!"
answer_box '"Saved!"' "Korvalla 1" "$nes1"
cmp "$shared" "$work/both" || fail "the two saves left other bytes: $(cmp -l "$shared" "$work/both" | head)"

let_focus_settle
xdotool windowactivate --sync "$nes4"
expect_focus "$nes4" "when activated again"
xdotool key alt+f; menus_open 1 '"&File"'
xdotool key u                           # "&Undo Save" of the first save
answer_box "refused undo" "Korvalla 4T" "$nes4"
cmp "$shared" "$work/both" || fail "the refused undo changed the file: $(cmp -l "$shared" "$work/both" | head)"

xdotool key alt+f; menus_open 1 '"&File"'
xdotool key x                           # "E&xit" ends the program
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after E&xit"
wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
app=

echo "end-to-end: 1 passed, 0 failed"
