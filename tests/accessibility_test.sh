#!/usr/bin/env bash
# Drives the program on a real X desktop (openbox) with the AT-SPI bus that screen readers use, and
# checks from the program's events what a screen reader such as Orca hears: each new choice of
# Korvalla 4T's closed list; a field box's name before its selection or caret when Tab enters it,
# empty and filled; the texts of the "Saved!" and Help! boxes as their labels; and after the file
# dialog and each box, the editor active again with a focus that the next key moves. Runs inside
# dbus-run-session.
# Usage: accessibility_test.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/desktop_session.sh"
program_class=korvalla-editor
menu_tries=3
source "$(dirname "$0")/editor_session.sh"
# Debian's Python, which has the AT-SPI bindings, whatever python3 comes first on the PATH.
atspi=("/usr/bin/python3" "$(dirname "$0")/atspi_events.py")
listener=
trap 'stop_process "$listener"; finish' EXIT

desktop_start
# The session bus starts the AT-SPI bus at the first question to it, and ends it with the session.
# It starts it with its own environment, which dbus-run-session took from the test runner: the bus
# would then keep its socket in the user's own cache folder, at one path for every run, and a run
# beside this one (of another build, say) would take it over.
dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR DISPLAY
bus_answers() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
wait_for 10 bus_answers || fail "the AT-SPI bus did not start"
"${atspi[@]}" listen "$work/heard" 2>"$work/listener.log" &
listener=$!
listening() { [ -f "$work/heard" ] && grep -q '^listening$' "$work/heard"; }
wait_for 10 listening || fail "the AT-SPI listener did not start: $(cat "$work/listener.log")"

xdotool mousemove 1023 767
# As under a screen reader, which turns the desktop's accessibility on.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" 2>"$work/program.log" &
app=$!
main=$(windows "Drevvik's Korvalla Editor")
expect_focus "$main" "the main window at start"

now() { date +%s.%N; }
# What was heard since the time $1, without the times.
heard_since() { awk -F'|' -v since="$1" '$1 ~ /^[0-9.]+$/ && $1 + 0 > since + 0' "$work/heard" | cut -d'|' -f2-; }
heard_line() { heard_since "$1" | grep -qxF "$2"; }
# Waits for the line $2 among what was heard since $1; $3 says what it means.
expect_heard() {
  wait_for 10 heard_line "$1" "$2" ||
    fail "a screen reader did not hear $3 ('$2'); it heard: $(heard_since "$1" | tr '\n' ' ')"
}
# Expects the editor titled $2 to be the active window again since $1, with the focus in it: its
# last window event is its activation, and a focus follows it.
activated_with_focus() {
  heard_since "$1" | awk -F'|' -v editor="$2" '
    ($1 == "activate" || $1 == "deactivate") && $3 == editor { active = $1 == "activate"; focus = 0 }
    $1 == "focused" && active { focus = 1 }
    END { exit !(active && focus) }'
}
expect_back_in() {
  wait_for 10 activated_with_focus "$1" "$2" ||
    fail "after $3 a screen reader did not hear '$2' active again with a focus in it: $(heard_since "$1" | tr '\n' ' ')"
  local state
  state=$("${atspi[@]}" state)
  grep -qx "active|frame|$2" <<<"$state" || fail "after $3 the active window is not '$2' but: $state"
}
# Expects that, since $1, what was heard first of the text $2 is its focus, not its caret or
# selection; $3 says when.
expect_focus_first() {
  expect_heard "$1" "focused|text|$2" "the focus in '$2' $3"
  local first
  first=$(heard_since "$1" | grep -F "|text|$2" | head -n 1)
  [ "$first" = "focused|text|$2" ] ||
    fail "$3, a screen reader heard '$first' before the focus in '$2': $(heard_since "$1" | tr '\n' ' ')"
}

# Korvalla 4T's closed list, from the keyboard.
open_nes_editor 3
nes4=$(windows "Korvalla 4T")
expect_focus "$nes4" "Korvalla 4T once it opened"
xdotool key Tab Tab                     # "Save!", "All Items", the list
expect_heard 0 "focused|combo box|Dino" "the list taking the focus"
since=$(now)
xdotool key Down
expect_heard "$since" "focused|list item|No Dino" "the list's first choice"
xdotool key Down
expect_heard "$since" "focused|list item|Fire Dino" "the list's next choice"

# Super Korvalla 2: its empty gold box, the file dialog, the filled box, the "Saved!" box.
open_super_korvalla_2
gold="Gold in thousands"
since=$(now)
xdotool key Tab                         # from "Save!" into the empty gold box
expect_focus_first "$since" "$gold" "Tab into the empty box"

# Loaded ten times over: a screen reader that missed the editor's activation after a third of the
# loads would go silent there.
for load in $(seq 10); do
  since=$(now)
  xdotool key ctrl+o
  wait_for 10 focus_named Open || fail "the file dialog did not take the focus within 10 s (load $load)"
  xdotool type --delay 5 "$state"
  settle
  xdotool key Return
  gone Open none
  expect_focus "$editor" "the editor after the file dialog (load $load)"
  expect_back_in "$since" "Super Korvalla 2" "the file dialog (load $load)"
done

xdotool key shift+Tab                   # back to "Save!"
expect_heard "$since" "focused|push button|Save!" "the focus back on Save!"
since=$(now)
xdotool key Tab                         # into the gold box, which holds 7
expect_focus_first "$since" "$gold" "Tab into the filled box"

since=$(now)
xdotool key ctrl+s
expect_heard "$since" "labels|Saved!|$state" "the Saved! box's texts"
since=$(now)
xdotool key Return
gone "Super Korvalla 2" "$editor"
expect_back_in "$since" "Super Korvalla 2" "the Saved! box"

# Korvalla 1's Help! box goes the way the others go: the next key after it moves the focus.
open_nes_editor 0
korvalla1=$(windows "Korvalla 1")
expect_focus "$korvalla1" "Korvalla 1 once it opened"
since=$(now)
open_menu f '"&File"'
# Qt acts on a key only once the AT-SPI bus has answered for it, and sends it to the window that had
# the keyboard when it came: a Return typed with the Right would go to the File menu, which the Right
# closes. So the Return waits until the Right has moved onto the bar's "Help!".
moved=$(now)
xdotool key Right
expect_heard "$moved" "focused|menu item|Help!" "Right moving onto the bar's Help! entry"
xdotool key Return                      # "Help!"
box=$(box_over "Korvalla Editor" none "Help!")
expect_focus "$box" "the Help! box"
# The bus tells its texts after the X server has given the box the focus.
heard_a_label() { heard_since "$1" | grep -q '^labels|.'; }
wait_for 10 heard_a_label "$since" ||
  fail "a screen reader heard no text of the Help! box: $(heard_since "$since" | tr '\n' ' ')"
since=$(now)
xdotool key Return
gone "Korvalla Editor" none
expect_back_in "$since" "Korvalla 1" "the Help! box"
since=$(now)
xdotool key Tab
expect_heard "$since" "focused|push button|Save!" "the next key after the Help! box moving the focus"

echo "accessibility: 1 passed, 0 failed"
