#!/usr/bin/env bash
# Drives the Windows program from its zip under wine, in a real X server under openbox, by keyboard
# only, as a player would: opens "Super Korvalla 2", loads a save state through the Windows file
# dialog, types a gold value, arms a cheat, saves, checks the file's bytes, takes the save back
# with "&Undo Save", checks them again, and leaves through "E&xit" with status 0.
#
# wine 8 never asks the window manager for the focus of a window it manages: it only takes the
# focus that the window manager offers, and hands the keys that reach any of the program's windows
# to Windows' active window. So X may show the focus on the main window while the keys go to the
# editor, and the test checks where the keys go: each step works only in the window it expects.
# When a dialog closes, openbox offers the focus to the main window (the one in the task bar);
# after the file dialog it does so while the dialog still disables that window, wine turns the
# offer down, and no window of the program has the focus until the player clicks one; the test
# does that click. A new editor may also lose the focus to the main window, whose menu opened it,
# when openbox hands the focus back there after the menu closes and wine follows; the test then
# clicks the editor too.
# Usage: windows_end_to_end_test.sh ZIP WINE_RUN WINE_PREFIX
set -euo pipefail
zip=$1 wine_run=$2 prefix=$3
desktop_budget=150
source "$(dirname "$0")/desktop_session.sh"
program_class=korvalla-editor.exe
source "$(dirname "$0")/editor_session.sh"
export WINEPREFIX=$prefix
stop_wine() { wineserver -k 2>/dev/null || true; }
trap 'stop_wine; finish' EXIT

(cd "$work" && unzip -q "$zip")
program=$(ls "$work"/korvalla-editor-*-windows-x64/korvalla-editor.exe)
# A new prefix takes a while to make, longer than the waits for the windows allow.
"$wine_run" "$prefix"

desktop_start
xdotool mousemove 1023 767
"$wine_run" "$prefix" "$program" >"$work/program.log" 2>&1 &
app=$!

# Waits up to 10 s for the X focus to be in one of the program's windows; $1 says when.
expect_program_focus() {
  wait_for 10 program_focused || fail "no window of the program has the focus $1 ('$(focused_name)' has it)"
}
program_focused() { xdotool search --classname "$program_class" 2>/dev/null | grep -qx "$(focused)"; }
transient_of() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*$' || true; }

# A first start under wine, beside the other Windows tests, can take longer than a window does.
main=$(windows "Drevvik's Korvalla Editor" 30 | head -n 1)
expect_focus "$main" "the main window at start"
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && fail "the main window is kept out of the task bar"
xdotool key alt+e; menus_open 1 '"&Editors"'
xdotool key Down Right; menus_open 2 '"Snes"'
xdotool key Down Return                 # "Super Korvalla 2"
editor=$(windows "Super Korvalla 2" | head -n 1)
# Clicks the editor unless it has the X focus within $1 seconds.
click_editor_unless_focused() {
  for _ in $(seq $(($1 * 10))); do [ "$(focused)" = "$editor" ] && return; sleep 0.1; done
  xdotool windowactivate --sync "$editor"
}
click_editor_unless_focused 3
expect_focus "$editor" "the editor once it opened"
xprop -id "$editor" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  fail "the editor shows in the task bar"

xdotool key alt+f; menus_open 1 '"&File"'
xdotool key l                           # "&Load": the Windows file dialog
dialog=
editors_dialog_focused() {
  dialog=$(focused)
  [ -n "$dialog" ] && [ "$(transient_of "$dialog")" = "$(printf '0x%x' "$editor")" ]
}
wait_for 10 editors_dialog_focused || fail "the editor's file dialog did not take the focus within 10 s ('$(focused_name)' has it)"
xdotool type --delay 5 "Z:${state//\//\\}"
xdotool key Return
window_closed() { ! xwininfo -id "$1" >/dev/null 2>&1; }
wait_for 10 window_closed "$dialog" || fail "the file dialog did not close"
click_editor_unless_focused 1
expect_focus "$editor" "the editor after the file dialog and a click on it"

edit_and_save

# Waits for a box titled like the editor and dismisses it with Return, which shows that the box
# has the keys (X may show the focus on the main window, where wine's keys go to Windows' active
# window); $1 names it. The keys then go to the editor, which the steps that follow show.
answer_box() {
  box_over "Super Korvalla 2" "$editor" "$1" >/dev/null
  sleep 0.3                             # lets the box become Windows' active window
  xdotool key Return
  gone "Super Korvalla 2" "$editor"
  expect_program_focus "after the $1 box"
}
answer_box '"Saved!"'
expect_state "$work/expected" "the save"

xdotool key alt+f; menus_open 1 '"&File"'
xdotool key u                           # "&Undo Save"
answer_box "undo"
expect_state "$work/original" "the undo"

exit_program 15

echo "windows end-to-end: 1 passed, 0 failed"
