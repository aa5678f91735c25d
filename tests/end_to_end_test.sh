#!/usr/bin/env bash
# Drives the built program in a real X server under the openbox window manager, by keyboard only,
# as a player would: opens "Super Korvalla 2" (a window kept out of the task bar), loads a save
# state through the file dialog, types a gold value, arms a cheat, saves, dismisses the "Saved!"
# box, checks the file's bytes, takes the save back with "&Undo Save", checks that the file is as it
# was; then loads a state that the bsnes-mercury core wrote, edits and saves it the same way, and
# leaves through "E&xit", after which the core loads the state and must show the edited values.
# After each dialog the focus must come back to the editor by itself.
# Usage: end_to_end_test.sh PROGRAM EMULATOR-TOOLS (as for emulators/emulator_test.sh)
set -euo pipefail
program=$1
tools=$2
source "$(dirname "$0")/desktop_session.sh"
program_class=korvalla-editor
source "$(dirname "$0")/editor_session.sh"
settle() { sleep 0.3; }  # lets the name's completion list settle before the next key

desktop_start
# Out of the way: a menu that opens under the pointer would choose the entry beneath it.
xdotool mousemove 1023 767

"$program" 2>"$work/program.log" &
app=$!

main=$(windows "Drevvik's Korvalla Editor")
sigign=$(awk '/^SigIgn:/ { print $2 }' "/proc/$app/status")
(( 0x$sigign & (1 << (25 - 1)) )) || fail "the program does not ignore SIGXFSZ: a file-size limit would kill it mid-save"
expect_focus "$main" "the main window at start"
xdotool key alt+e; menus_open 1 '"&Editors"'
xdotool key Down Right; menus_open 2 '"Snes"'
xdotool key Down Return                 # "Super Korvalla 2"
editor=$(windows "Super Korvalla 2")
expect_focus "$editor" "the editor once it opened"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the editor asks to be shown in the task bar"

# Loads $1 through "&Load" and the file dialog into the editor with id $2.
load_through_dialog() {
  xdotool key alt+f; menus_open 1 '"&File"'
  xdotool key l                         # "&Load"
  wait_for 10 focus_named Open || fail "the file dialog did not take the focus within 10 s"
  xdotool type --delay 5 "$1"
  settle                                # the name's completion list, if any, settles
  xdotool key Return
  gone Open none
  expect_focus "$2" "the editor after the file dialog"
}
load_through_dialog "$state" "$editor"

edit_and_save

# Waits for a box titled like the editor, expects it to have the focus, and dismisses it; $1 names
# it.
answer_box() {
  local box
  box=$(box_over "$editor" "$1")
  expect_focus "$box" "its $1 box"
  xdotool key Return
  gone "Super Korvalla 2" "$editor"
  expect_focus "$editor" "the editor after the $1 box"
}
answer_box '"Saved!"'
expect_state "$work/expected" "the save"

xdotool key alt+f; menus_open 1 '"&File"'
xdotool key u                           # "&Undo Save"
answer_box "undo"
expect_state "$work/original" "the undo"

core=/usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_balanced_libretro.so
"$tools/libretro_host" save "$core" "$tools/snes_probe.sfc" 10 "$work/probe.bst"
load_through_dialog "$work/probe.bst" "$editor"
xdotool key Tab ctrl+a 9 shift+Tab space  # the gold, then "Save!"; "All Weapons" is still armed
answer_box '"Saved!"'

exit_program 10

# The core runs the edited state; the test cartridge copies its work RAM into its battery RAM.
"$tools/libretro_host" run "$core" "$tools/snes_probe.sfc" "$work/probe.bst" 10 "$work/battery"
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' \n'; }
[ "$(byte_at "$work/battery" $((0x439)))" = 9 ] || fail "the core read the gold as $(byte_at "$work/battery" $((0x439)))"
[ "$(byte_at "$work/battery" $((0x44C)))" = 1 ] || fail "the core did not see All Weapons"

echo "end-to-end: 1 passed, 0 failed"
