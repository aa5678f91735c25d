#!/usr/bin/env bash
# Drives the built program in a real X server under a window manager ($desktop_window_manager:
# openbox, xfwm4 or metacity), by keyboard only, as a player would: opens "Super Korvalla 2" (a
# window kept out of the task bar), loads a save state through the file dialog, types a gold value,
# arms a cheat, saves, dismisses the "Saved!" box, checks the file's bytes, takes the save back with
# "&Undo Save", checks that the file is as it was; then loads a state that the bsnes-mercury core
# wrote, and one of the standalone snes9x that the web players' snes9x core wrote, and edits and
# saves each the same way. Korvalla 4T and Korvalla 1 then save into one file, the
# player picks windows right after boxes close, and the undo asked for in Korvalla 4T is its own.
# It leaves through "E&xit", after which the cores load the states and must show the edited values.
# After each dialog the focus must come back to the editor by itself.
# Usage: end_to_end_test.sh PROGRAM EMULATOR-TOOLS (as for emulators/emulator_test.sh)
set -euo pipefail
program=$1
tools=$2
source "$(dirname "$0")/desktop_session.sh"
program_class=korvalla-editor
source "$(dirname "$0")/editor_session.sh"

desktop_start
# Out of the way: a menu that opens under the pointer would choose the entry beneath it.
xdotool mousemove 1023 767

"$program" 2>"$work/program.log" &
app=$!

main=$(windows "Drevvik's Korvalla Editor")
sigign=$(awk '/^SigIgn:/ { print $2 }' "/proc/$app/status")
(( 0x$sigign & (1 << (25 - 1)) )) || fail "the program does not ignore SIGXFSZ: a file-size limit would kill it mid-save"
# Now and then xfwm4 keeps the focus on its own window when the program's first window maps: that
# is the window manager's choice, not a focus the program lost, and the player clicks the window.
if ! wait_for 10 focus_is "$main" && [ "$(focused_name)" = Xfwm4 ]; then
  echo "note: xfwm4 kept the focus on its own window at start; the main window is picked" >&2
  xdotool windowactivate --sync "$main"
fi
expect_focus "$main" "the main window at start"
open_super_korvalla_2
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
# it; $2 and $3 are the editor's title and id, "Super Korvalla 2" by default.
answer_box() {
  local box title=${2:-Super Korvalla 2} id=${3:-$editor}
  box=$(box_over "$title" "$id" "$1")
  expect_focus "$box" "its $1 box"
  xdotool key Return
  gone "$title" "$id"
  expect_focus "$id" "the editor after the $1 box"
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
# The same for a state of the standalone snes9x (gzip), written by the web players' snes9x core.
cp "$(dirname "$0")/fixtures/snes9x.000" "$work/probe.000"
load_through_dialog "$work/probe.000" "$editor"
xdotool key Tab ctrl+a 8 shift+Tab space
answer_box '"Saved!"'

# Two editors on one file, and the player's own picks of a window right after a box closes.
nes=$work/korvalla.ss0
head -c $((0x2800)) /dev/zero >"$nes"
open_nes_editor 3
korvalla4=$(windows "Korvalla 4T")
expect_focus "$korvalla4" "Korvalla 4T once it opened"
load_through_dialog "$nes" "$korvalla4"
xdotool key Tab space ctrl+s            # arms "All Items" and saves
answer_box '"Saved!"' "Korvalla 4T" "$korvalla4"
cp "$nes" "$work/korvalla4-saved"
open_nes_editor 0
korvalla1=$(windows "Korvalla 1")
expect_focus "$korvalla1" "Korvalla 1 once it opened"
load_through_dialog "$nes" "$korvalla1"
xdotool key ctrl+a 7 ctrl+s             # 7 lives, saved over Korvalla 4T's save
answer_box '"Saved!"' "Korvalla 1" "$korvalla1"
cp "$nes" "$work/korvalla1-saved"
cmp -s "$work/korvalla1-saved" "$work/korvalla4-saved" && fail "Korvalla 1's save changed nothing"

# At once after a box closes, the player picks the main window (as from a task bar or Alt+Tab),
# 50, 200 or 400 ms later; it must keep the focus, also past the moment the window manager takes to
# fall back.
for delay in 0.05 0.2 0.4; do
  xdotool windowactivate --sync "$korvalla1"
  expect_focus "$korvalla1" "Korvalla 1, picked"
  xdotool key ctrl+s
  box=$(box_over "Korvalla 1" "$korvalla1" '"Saved!"')
  expect_focus "$box" 'the "Saved!" box'
  xdotool key Return
  sleep "$delay"
  xdotool windowactivate "$main"
  sleep 1
  focus_is "$main" || fail "the main window, picked $delay s after a box closed, lost the focus to '$(focused_name)'"
done

# The player picks Korvalla 4T and asks for its undo at once: the undo is Korvalla 4T's own, which
# is refused, since Korvalla 1 saved after it; Korvalla 1's save stays.
xdotool windowactivate --sync "$korvalla4"
xdotool key alt+f; menus_open 1 '"&File"'
xdotool key u                           # "&Undo Save"
box=$(box_over "Korvalla 4T" "$korvalla4" "undo")
expect_focus "$box" "Korvalla 4T's undo box"
xdotool key Return
gone "Korvalla 4T" "$korvalla4"
cmp "$nes" "$work/korvalla1-saved" || fail "the undo picked in Korvalla 4T changed the file"

exit_program 10

# The core runs the edited state; the test cartridge copies its work RAM into its battery RAM.
"$tools/libretro_host" run "$core" "$tools/snes_probe.sfc" "$work/probe.bst" 10 "$work/battery"
byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' \n'; }
[ "$(byte_at "$work/battery" $((0x439)))" = 9 ] || fail "the core read the gold as $(byte_at "$work/battery" $((0x439)))"
[ "$(byte_at "$work/battery" $((0x44C)))" = 1 ] || fail "the core did not see All Weapons"
# The snes9x core reads the standalone state ungzipped.
cores=$tools/wasm-cores
"$(dirname "$0")/../tools/fetch-wasm-cores.sh" "$cores"
gzip -dc <"$work/probe.000" >"$work/probe.s9x"
node "$(dirname "$0")/emulators/wasm_core.mjs" run "$cores/snes9x/snes9x_libretro.js" "$tools/snes_probe.sfc" \
  "$work/probe.s9x" 10 "$work/battery.s9x" || fail "the snes9x core did not run the edited state"
[ "$(byte_at "$work/battery.s9x" $((0x439)))" = 8 ] ||
  fail "the snes9x core read the gold as $(byte_at "$work/battery.s9x" $((0x439)))"
[ "$(byte_at "$work/battery.s9x" $((0x44C)))" = 1 ] || fail "the snes9x core did not see All Weapons"

echo "end-to-end: 1 passed, 0 failed"
