#!/usr/bin/env bash
# Installs the Windows setup silently under wine, for the current user, checks what it put where,
# starts the installed program in a real X server and leaves it through "E&xit", then uninstalls
# silently and checks that nothing the setup put there is left.
# Usage: windows_setup_test.sh SETUP WINE_RUN WINE_PREFIX
set -euo pipefail
setup=$1 wine_run=$2 prefix=$3
desktop_budget=150
source "$(dirname "$0")/desktop_session.sh"
export WINEPREFIX=$prefix
trap 'wineserver -k 2>/dev/null || true; finish' EXIT
wine() { "$wine_run" "$prefix" "$@"; }

desktop_start
# A prefix of this run's own: what a failed run left would be in the "before" list, and the next
# run would pass over it.
rm -rf "$prefix"
wine cmd /c exit 0                        # makes the prefix
user_folder=$(ls -d "$prefix/drive_c/users/"* | grep -v '/Public$' | head -n 1)
folder="$user_folder/AppData/Local/Programs/Korvalla Editor"
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvalla Editor.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.korvalla.Editor'
files_now() { (cd "$prefix/drive_c" && find . -path ./windows -prune -o -path "*/Temp" -prune -o -print | sort); }
files_now >"$work/before"

wine "$setup" /S
[ -f "$folder/korvalla-editor.exe" ] || fail "the setup did not install into $folder"
[ -f "$folder/Uninstall.exe" ] || fail "the setup put no Uninstall.exe beside the program"
[ -f "$folder/platforms/qwindows.dll" ] && [ -f "$folder/fonts/LiberationSerif-BoldItalic.ttf" ] &&
  [ -f "$folder/licences/qt-source.txt" ] || fail "the setup left out the plugins, the font or the licences"
[ -f "$shortcut" ] || fail "the setup made no Start-menu shortcut"
strings -el "$shortcut" | grep -q '\\Documents$' ||
  fail "the Start-menu shortcut does not start in the player's Documents: $(strings -el "$shortcut" | tr '\n' ' ')"
strings "$folder/korvalla-editor.exe" | grep -q '<longPathAware[^>]*>true</longPathAware>' ||
  fail "the program does not declare itself long-path aware"
said=$(wine reg query "$key" /v UninstallString 2>/dev/null) || fail "the setup made no entry in the list of installed programs"
grep -q 'Uninstall.exe' <<<"$said" || fail "the installed programs' entry names no uninstaller: $said"

wine "$folder/korvalla-editor.exe" >"$work/program.log" 2>&1 &
app=$!
main=$(windows "Drevvik's Korvalla Editor" | head -n 1)

# While the program runs, the setup changes no file; silent, it ends with a status that is not 0.
installed() { (cd "$folder" && find . -type f -exec md5sum {} + | sort); }
installed >"$work/installed"
status=0
wine "$setup" /S || status=$?
[ "$status" -ne 0 ] || fail "the setup over the running program said it was done"
installed | cmp -s - "$work/installed" || fail "the setup over the running program changed its files"

xdotool windowactivate --sync "$main"
xdotool key alt+f
sleep 0.5
xdotool key x                             # "E&xit"
wait_for 10 ended "$app" || fail "the installed program did not end after E&xit"
wait "$app" || fail "the installed program ended with status $?: $(cat "$work/program.log")"
app=

# The uninstaller runs on from a copy of itself in the temporary folder, after Uninstall.exe ends;
# its last step is the installed programs' entry.
wine "$folder/Uninstall.exe" /S
entry_gone() { ! wine reg query "$key" >/dev/null 2>&1; }
wait_for 30 entry_gone || fail "the uninstaller left the installed programs' entry"
files_now >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "the uninstaller left files behind: $left"

echo "windows setup: 1 passed, 0 failed"
