#!/usr/bin/env bash
# Installs the Windows setup under wine for the current user through its pages, in a real X server,
# and checks what it put where; the finish page starts the program. While it runs, and while another
# program holds one of its files or takes one up while the files move, the setup and the uninstaller
# must change nothing; then an upgrade replaces every file, and the uninstaller leaves nothing that
# the setup put there.
# Usage: windows_setup_test.sh SETUP WINE_RUN WINE_PREFIX HOLD_FILE
set -euo pipefail
setup=$1 wine_run=$2 prefix=$3 hold_file=$4
desktop_budget=300
source "$(dirname "$0")/desktop_session.sh"
export WINEPREFIX=$prefix
trap 'wineserver -k 2>/dev/null || true; finish' EXIT
# Descriptor 7 is the pipe that keeps hold_file holding; wine's own services must not keep it open.
wine() { "$wine_run" "$prefix" "$@" 7>&-; }

desktop_start
# A prefix of this run's own: what a failed run left would be in the "before" list, and the next
# run would pass over it.
rm -rf "$prefix"
wine cmd /c exit 0                        # makes the prefix
user_folder=$(ls -d "$prefix/drive_c/users/"* | grep -v '/Public$' | head -n 1)
folder="$user_folder/AppData/Local/Programs/Korvalla Editor"
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvalla Editor.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.korvalla.Editor'
qt_key='HKCU\Software\QtProject'
files_now() { (cd "$prefix/drive_c" && find . -path ./windows -prune -o -path "*/Temp" -prune -o -print | sort); }
files_now >"$work/before"

# The pages: welcome and finish show the setup's picture at their left, the others do not.
# The picture is scaled to the page, so its green is told by its channels, not by one colour.
picture_shown() {
  import -window "$setup_window" -crop 1x1+40+250 -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | {
      read -r red green blue && [ "$green" -gt $((red + 40)) ] && [ "$green" -gt $((blue + 40)) ]
    }
}
picture_gone() { ! picture_shown; }
# With KORVALLA_SETUP_SHOTS, each page is kept there as a picture to look at ($2: a pause, in s, for
# a page that nothing tells apart from the one before).
shot() {
  [ -n "${KORVALLA_SETUP_SHOTS:-}" ] || return 0
  sleep "${2:-0}"
  import -window "$setup_window" "$KORVALLA_SETUP_SHOTS/$1.png"
}
wine "$setup" >"$work/setup.log" 2>&1 &
interactive_setup=$!
setup_window=$(windows "Korvalla Editor 1.0 Setup" 30 | head -n 1)
wait_for 20 picture_shown || fail "the setup opened on no welcome page"
shot welcome
xdotool key --window "$setup_window" Return
wait_for 10 picture_gone || fail "the welcome page's Next led nowhere"
shot licence
xdotool key --window "$setup_window" Return    # the licence page's Next
shot folder 0.5
xdotool key --window "$setup_window" Return    # the folder page's Install
wait_for 60 picture_shown || fail "the setup reached no finish page"
shot finish
xdotool key --window "$setup_window" Return    # Finish, with "Run Korvalla Editor" ticked
wait "$interactive_setup" || fail "the setup ended with status $?: $(cat "$work/setup.log")"
main=$(windows "Drevvik's Korvalla Editor" 30 | head -n 1)

[ -f "$folder/korvalla-editor.exe" ] || fail "the setup did not install into $folder"
[ -f "$folder/Uninstall.exe" ] || fail "the setup put no Uninstall.exe beside the program"
[ -f "$folder/platforms/qwindows.dll" ] && [ -f "$folder/fonts/LiberationSerif-BoldItalic.ttf" ] &&
  [ -f "$folder/licences/qt-source.txt" ] || fail "the setup left out the plugins, the font or the licences"
[ -f "$shortcut" ] || fail "the setup made no Start-menu shortcut"
# grep reads all of what strings gives: one that stopped at the first match would end strings with
# SIGPIPE, a failure under pipefail.
strings -el "$shortcut" | grep -c '\\Documents$' >/dev/null ||
  fail "the Start-menu shortcut does not start in the player's Documents: $(strings -el "$shortcut" | tr '\n' ' ')"
strings "$folder/korvalla-editor.exe" | grep -c '<longPathAware[^>]*>true</longPathAware>' >/dev/null ||
  fail "the program does not declare itself long-path aware"
entry=$(wine reg query "$key" 2>/dev/null) || fail "the setup made no entry in the list of installed programs"
for value in 'UninstallString .*Uninstall.exe' 'DisplayVersion .*1\.0' 'Publisher ' 'EstimatedSize .*0x[1-9a-f]' \
             'URLInfoAbout .*README.txt'; do
  grep -q "^ *${value%% *}  *REG_[A-Z]*  *${value#* }" <<<"$entry" ||
    fail "the installed programs' entry has no ${value%% *} as it should: $entry"
done
[ -f "$folder/README.txt" ] || fail "the entry's URLInfoAbout names a README that is not there"

# While the program runs, neither the setup nor the uninstaller changes a file; silent, each ends
# with a status that is not 0. The uninstaller runs in place (_?=, unquoted, hence through cmd), so
# that its status is its own.
installed() { (cd "$folder" && find . -type f -exec md5sum {} + | sort); }
windows_folder=$(wine winepath -w "$folder")
printf '"%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' "$windows_folder" "$windows_folder" \
  >"$work/uninstall-in-place.bat"
in_place=$(wine winepath -w "$work/uninstall-in-place.bat")
uninstall_in_place() { wine cmd /c "$in_place" >>"$work/uninstall.log" 2>&1; }
installed >"$work/installed"
for step in setup uninstaller; do
  status=0
  if [ "$step" = setup ]; then wine "$setup" /S || status=$?; else uninstall_in_place || status=$?; fi
  [ "$status" -ne 0 ] || fail "the $step said it was done while the program ran"
  installed | cmp -s - "$work/installed" || fail "the $step changed the files of the running program"
done

main_gone() { ! xdotool search --name "^Drevvik's Korvalla Editor\$" >/dev/null 2>&1; }
exit_program() {
  xdotool windowactivate --sync "$main"
  xdotool key alt+f
  sleep 0.5
  xdotool key x                           # "E&xit"
  wait_for 10 main_gone || fail "the installed program did not end after E&xit"
}
exit_program

# The program started once the setup's welcome page showed: the setup looks again before it moves
# a file, says so, and changes nothing.
wine "$setup" >"$work/setup.log" 2>&1 &
late_setup=$!
setup_window=$(windows "Korvalla Editor 1.0 Setup" 30 | head -n 1)
wait_for 20 picture_shown || fail "the second setup opened on no welcome page"
wine "$folder/korvalla-editor.exe" >/dev/null 2>&1 &
main=$(windows "Drevvik's Korvalla Editor" 30 | head -n 1)
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The program takes the focus as its window shows; each key goes to the setup once it has it back.
wait_for 10 focus_is "$main" || true
press_in_setup() {
  xdotool windowactivate --sync "$setup_window" 2>/dev/null || true
  wait_for 10 focus_is "$setup_window" || fail "the setup did not take the focus back from the program"
  xdotool key Return
}
press_in_setup                                 # Next
wait_for 10 picture_gone || fail "the second setup's welcome page's Next led nowhere"
press_in_setup                                 # the licence page's Next
sleep 0.5
press_in_setup                                 # Install
# The setup's box has the setup's title; a window of that name that closes as it is found is no
# failure, and the box is answered until the setup ends.
answer_refusal() {
  local id
  ended "$late_setup" && return 0
  for id in $(xdotool search --name "^Korvalla Editor 1.0 Setup\$" 2>/dev/null | grep -vx "$setup_window"); do
    xdotool key --window "$id" Return 2>/dev/null || true
  done
  return 1
}
wait_for 30 answer_refusal || fail "the setup said nothing of the program that started while it ran, and did not end"
status=0
wait "$late_setup" || status=$?
[ "$status" -eq 2 ] || fail "the setup ended with status $status while the program it would replace ran"
installed | cmp -s - "$work/installed" || fail "the setup changed files of the program that started while it ran"
[ ! -e "$folder.new" ] && [ ! -e "$folder.old" ] || fail "the setup that changed nothing left $folder.new or .old"
exit_program

# Another program holds $1 (a file of the installed folder) open without sharing it, or with
# --load before it loads it as a library, until release.
hold() {
  rm -f "$work/hold" "$work/held"
  mkfifo "$work/hold"
  local how=()
  [ "$1" != --load ] || { how=(--load); shift; }
  "$wine_run" "$prefix" "$hold_file" "${how[@]}" "$windows_folder\\$1" <"$work/hold" >"$work/held" 2>&1 &
  holder=$!
  exec 7>"$work/hold"
  held() { grep -q '^held' "$work/held"; }
  wait_for 20 held || fail "hold_file could not hold $1: $(cat "$work/held")"
}
release() {
  exec 7>&-
  wait "$holder" || fail "hold_file ended with status $?: $(cat "$work/held")"
}

# An upgrade over an older version (one of its files differs) while another program holds a file
# open (the first that the setup moves, or a later one) or has loaded one as a library, which can
# be renamed but not removed: every file stays as it was. Once that program lets go, the upgrade
# replaces every file.
echo 'an older version' >>"$folder/licences/zlib.txt"
installed >"$work/older"
for holding in Qt6Core.dll 'platforms\qwindows.dll' '--load Qt6Core.dll'; do
  # shellcheck disable=SC2086  # "--load" and the file are two words
  hold $holding
  status=0
  wine "$setup" /S || status=$?
  [ "$status" -ne 0 ] || fail "the setup said it was done while another program held $holding"
  installed | cmp -s - "$work/older" || fail "the setup changed some files while another program held $holding"
  [ ! -e "$folder.new" ] && [ ! -e "$folder.old" ] || fail "the setup that changed nothing left $folder.new or .old"
  release
done

# Another program takes FILE up (--load: as a library) at the moment the setup, silent, first moves
# a file into INTO, and holds it until release: hold_file runs the setup and stops it there. Both
# are named from the folder's path on: "" is the folder, ".old" the one beside it. $status is the
# setup's.
take_up_while_moving() {  # INTO [--load] FILE
  local into=$1 how=()
  shift
  [ "$1" != --load ] || { how=(--load); shift; }
  taken=$1
  rm -f "$work/hold" "$work/held"
  mkfifo "$work/hold"
  "$wine_run" "$prefix" "$hold_file" "${how[@]}" "$windows_folder$taken" "$windows_folder$into" "$windows_setup" /S \
    <"$work/hold" >"$work/held" 2>&1 &
  holder=$!
  exec 7>"$work/hold"
  setup_ended() { grep -q '^ended' "$work/held" || { ended "$holder" && return 2; }; }
  wait_for 60 setup_ended || fail "the setup did not end while another program took up $taken: $(cat "$work/held")"
  grep -q '^held' "$work/held" || fail "hold_file did not take up $taken: $(cat "$work/held")"
  status=$(sed -n 's/^ended \([0-9]*\).*/\1/p' "$work/held")
}
windows_setup=$(wine winepath -w "$setup")
beside() { (cd "$folder/.." && find "Korvalla Editor.old" "Korvalla Editor.new" -type f 2>/dev/null || true); }

# The first old file moves aside, and a later one, held without sharing, cannot; the first new file
# moves in, and a later one cannot; every new file is in, and an old one that moved aside is loaded
# as a library, so that it cannot be removed. Each time, what moved goes back: the older version
# stays byte for byte, the setup ends with status 2, and beside the folder there is at most the
# file still held.
for taking in '.old|\styles\qwindowsvistastyle.dll|' \
              '|.new\styles\qwindowsvistastyle.dll|Korvalla Editor.new/styles/qwindowsvistastyle.dll' \
              '|--load .old\Qt6Core.dll|'; do
  IFS="|" read -r into file still <<<"$taking"
  # shellcheck disable=SC2086  # "--load" and the file are two words
  take_up_while_moving "$into" $file
  [ "$status" -eq 2 ] || fail "the setup ended with status $status when another program took up $taken"
  installed | cmp -s - "$work/older" ||
    fail "the setup did not put back what it moved when another program took up $taken: $(installed | diff - "$work/older")"
  [ "$(beside)" = "$still" ] || fail "beside the folder, the setup left $(beside) when another program took up $taken"
  release
done
wine "$setup" /S || fail "the upgrade ended with status $?"
installed | cmp -s - "$work/installed" || fail "the upgrade did not replace every file: $(installed | diff - "$work/installed")"
[ -z "$(beside)" ] || fail "the upgrade left what an earlier setup left beside the folder: $(beside)"

# An old file that moved aside, held without sharing as the new ones move in, cannot move back: then
# the new files stay, the setup ends with status 2, and that old file waits beside the folder for the
# next setup.
echo 'an older version' >>"$folder/licences/zlib.txt"
take_up_while_moving '' '.old\Qt6Core.dll'
[ "$status" -eq 2 ] || fail "the setup ended with status $status when another program held an old file it had moved"
installed | cmp -s - "$work/installed" ||
  fail "the setup left neither version whole when another program held an old file it had moved: $(installed | diff - "$work/installed")"
[ "$(beside)" = "Korvalla Editor.old/Qt6Core.dll" ] ||
  fail "beside the folder, the setup left $(beside) when another program held an old file it had moved"
release
wine "$setup" /S || fail "the setup after the one that left an old file ended with status $?"
[ -z "$(beside)" ] || fail "the setup after the one that left an old file left $(beside)"

# The uninstaller says what another program holds, and keeps itself and its entry for another try.
hold Qt6Core.dll
status=0
uninstall_in_place || status=$?
[ "$status" -ne 0 ] || fail "the uninstaller said it was done while another program held Qt6Core.dll"
[ -f "$folder/Qt6Core.dll" ] && [ -f "$folder/Uninstall.exe" ] && [ ! -f "$folder/Qt6Gui.dll" ] ||
  fail "the uninstaller did not remove what it could and keep the held file and itself: $(ls "$folder")"
wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller that left a file took its entry away"
release

# Qt's shared settings key, made by the program's file dialog (none was there before the setup),
# goes with the program. The uninstaller runs on from a copy of itself in the temporary folder,
# after Uninstall.exe ends; its last step is the installed programs' entry.
wine reg add "$qt_key\\OrganizationDefaults\\FileDialog" /v lastVisited /d 'file:///C:/' /f >/dev/null
wine "$folder/Uninstall.exe" /S
entry_gone() { ! wine reg query "$key" >/dev/null 2>&1; }
wait_for 30 entry_gone || fail "the uninstaller left the installed programs' entry"
files_now >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "the uninstaller left files behind: $left"
! wine reg query "$qt_key" >/dev/null 2>&1 || fail "the uninstaller left Qt's settings key that the program made"

# Where another Qt program had made that key before the setup, it stays.
wine reg add "$qt_key\\Another" /v kept /d yes /f >/dev/null
wine "$setup" /S || fail "the second install ended with status $?"
wine "$folder/Uninstall.exe" /S
wait_for 30 entry_gone || fail "the second uninstall left the installed programs' entry"
wine reg query "$qt_key\\Another" >/dev/null 2>&1 || fail "the uninstaller took away Qt's key that was there before"

echo "windows setup: 1 passed, 0 failed"
