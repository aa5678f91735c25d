# Sourced by the end-to-end tests after desktop_session.sh: the save state they edit and the waits
# with which they follow the program's windows by keyboard, and the ways they open editors from the
# main window, whose id is in $main. $program_class names the program's windows' class.

# The fixture in $state: 0x1100 bytes of 0xAA, with 7 in the gold byte at 0x104C; $work/original is
# a copy, and $work/expected the file once the gold is 9 and "All Weapons" wrote its 14 ones.
state=$work/super2.zs1
head -c 4352 /dev/zero | tr '\0' '\252' >"$state"
printf '\007' | dd of="$state" bs=1 seek=$((0x104C)) conv=notrunc status=none
cp "$state" "$work/original"
cp "$state" "$work/expected"
printf '\011' | dd of="$work/expected" bs=1 seek=$((0x104C)) conv=notrunc status=none
head -c 14 /dev/zero | tr '\0' '\001' | dd of="$work/expected" bs=1 seek=$((0x105F)) conv=notrunc status=none

# Waits up to 10 s until exactly $1 of the program's menus are open, so that the next key goes to
# the menu; $2 says which. A menu is a window of the program's that the window manager does not
# manage (Qt marks a menu's type only the first time it opens).
menus_open() {
  wait_for 10 menus_count_is "$1" || fail "$2 did not open within 10 s ($menus menus open)"
}
# Opens the menu of the Alt key $1 (a letter) and waits for it as menus_open does; $2 names it.
# Under the AT-SPI bus Qt now and then closes a menu as it opens it (its first entry is heard
# focused, and no menu window is left): a test that runs there sets menu_tries above 1, and a menu
# that did not show within 3 s is asked for again while none is open.
menu_tries=${menu_tries:-1}
open_menu() {
  local try
  for ((try = 1; try < menu_tries; try++)); do
    xdotool key "alt+$1"
    wait_for 3 menus_count_is 1 && return 0
    menus_count_is 0 || break
  done
  xdotool key "alt+$1"
  menus_open 1 "$2"
}
menus_count_is() {
  local id
  menus=0
  for id in $(xdotool search --onlyvisible --classname "$program_class" 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
      menus=$((menus + 1))
    fi
  done
  [ "$menus" -eq "$1" ]
}
settle() { sleep 0.3; }  # lets the file dialog's completion list settle before the next key
focused() { xdotool getwindowfocus 2>/dev/null || true; }
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }
# Waits up to 10 s for the window with id $1 to have the focus; $2 names the window and when.
expect_focus() { wait_for 10 focus_is "$1" || fail "the focus is not in $2 but in '$(focused_name)'"; }
focus_is() { [ "$(focused)" = "$1" ]; }
focus_named() { [ "$(focused_name)" = "$1" ]; }
# Waits up to 10 s until no window named $1 is left but the one with id $2.
gone() { wait_for 10 only_window_named "$1" "$2" || fail "'$1' did not close"; }
only_window_named() { ! xdotool search --name "^$1\$" | grep -qvx "$2"; }

# In the editor, with "Save!" focused as after a load: types 9 as the gold, arms "All Weapons" and
# presses "Save!".
edit_and_save() {
  xdotool key Tab ctrl+a 9                # the gold box: Command1 had the focus before the dialog
  xdotool key Tab space                   # "All Weapons"
  xdotool key shift+Tab shift+Tab space   # "Save!"
}

# Waits up to 10 s for a box titled $1 like the editor whose id is $2 and prints its id; $3 names
# the box.
box_over() {
  wait_for 10 box_shown_over "$1" "$2" || fail "no $3 box titled '$1' appeared within 10 s"
  echo "$box"
}
box_shown_over() {
  box=$(xdotool search --name "^$1\$" | grep -vx "$2" | head -n 1 || true)
  [ -n "$box" ]
}

# Expects $state to hold the bytes of the file $1; $2 says after what.
expect_state() {
  cmp "$state" "$1" || fail "the bytes after $2 differ: $(cmp -l "$state" "$1" | head)"
}

# Leaves through the editor's "E&xit" and expects the program ($app) to end with status 0 within
# $1 seconds.
exit_program() {
  open_menu f '"&File"'
  xdotool key x                           # "E&xit" ends the program
  wait_for "$1" ended "$app" || fail "the program did not end after E&xit"
  wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
  app=
}

# Opens the NES editor $1 steps down the "Nes" menu of the main window's "&Editors".
open_nes_editor() {
  xdotool windowactivate --sync "$main"
  expect_focus "$main" "the main window, picked"
  open_menu e '"&Editors"'
  xdotool key Right; menus_open 2 '"Nes"'
  for ((step = 0; step < $1; step++)); do xdotool key Down; done
  xdotool key Return
}

# Opens "Super Korvalla 2" through the main window's "&Editors" and sets $editor to its id once it
# has the focus.
open_super_korvalla_2() {
  xdotool windowactivate --sync "$main"
  expect_focus "$main" "the main window, picked"
  open_menu e '"&Editors"'
  xdotool key Down Right; menus_open 2 '"Snes"'
  xdotool key Down Return                 # "Super Korvalla 2"
  editor=$(windows "Super Korvalla 2")
  expect_focus "$editor" "Super Korvalla 2 once it opened"
}
