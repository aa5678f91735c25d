#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary root and checks it as
# the desktop and Debian's tools see it: every file where the desktop looks for it, the desktop
# entry, metainfo and manual page clean under their validators, no lintian error, dependencies
# worked out from the binary plus the font, and the unpacked binary starting and ending cleanly
# when its main window is closed through the window manager.
# Usage: package_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
desktop_budget=240  # seconds, below the test runner's limit
source "$(dirname "$0")/desktop_session.sh"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/korvalla-editor_*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"

id=org.korvalla.Editor
files=(usr/bin/korvalla-editor usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
       usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/korvalla-editor.1.gz
       usr/share/doc/korvalla-editor/copyright usr/share/doc/korvalla-editor/changelog.Debian.gz
       usr/share/korvalla-editor/korvalla-live.lua)
for size in 16 24 32 48 64 128 256; do files+=(usr/share/icons/hicolor/${size}x$size/apps/$id.png); done
for file in "${files[@]}"; do [ -f "$root/$file" ] || fail "the package has no /$file"; done
for size in 16 24 32 48 64 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "$size x $size" ||
    fail "the ${size}x$size icon is not $size pixels square"
done
file "$root/usr/bin/korvalla-editor" | grep -q ', stripped' || fail "the binary is not stripped"
grep -q 'Permission is hereby granted' "$root/usr/share/doc/korvalla-editor/copyright" ||
  fail "the copyright file does not carry the licence"

# What the desktop entry and the metainfo name must be in the package itself.
entry=$root/usr/share/applications/$id.desktop
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -n "$program" ] && [ -x "$root/usr/bin/$program" ] ||
  fail "the desktop entry starts '$program', which the package does not install in /usr/bin"
icon=$(sed -n 's/^Icon=//p' "$entry")
compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
  fail "the desktop entry's icon '$icon' is not among the package's icons"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$root/usr/share/metainfo/$id.metainfo.xml")
[ -n "$launchable" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
  fail "the metainfo launches '$launchable', which is not the package's desktop entry"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-liberation2 fonts-dejavu-core libqt6widgets6 libc6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || fail "the package does not recommend qt6-wayland"
[ "$(sed -n 's/^StartupWMClass=//p' "$entry")" = korvalla-editor ] ||
  fail "the desktop entry does not name the windows' class korvalla-editor"
[ "$(dpkg-deb -f "$deb" Package)" = korvalla-editor ] || fail "the package is not called korvalla-editor"

said=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) ||
  fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
said=$(appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli: $said"
! grep -qE '^[EW]:' <<<"$said" || fail "appstreamcli: $said"
said=$(mandoc -Tlint -W warning "$root/usr/share/man/man1/korvalla-editor.1.gz" 2>&1) || fail "mandoc: $said"
said=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
! grep -q '^E:' <<<"$said" || fail "lintian: $said"

desktop_start
"$root/usr/bin/korvalla-editor" 2>"$work/program.log" &
app=$!
main=$(windows "Drevvik's Korvalla Editor")
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
xprop -id "$main" WM_CLASS | grep -q "= \"$class\", \"$class\"" ||
  fail "the windows' class is not the desktop entry's StartupWMClass '$class': $(xprop -id "$main" WM_CLASS)"
main_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]; }
wait_for 20 main_focused || fail "the main window did not take the focus within 20 s"
xdotool key alt+F4                      # openbox closes the focused window
main_closed() { ! xwininfo -id "$main" 2>/dev/null | grep -q IsViewable; }
wait_for 20 main_closed || fail "openbox did not close the main window within 20 s of Alt+F4"
wait_for 20 ended "$app" || fail "the program did not end within 20 s of its main window's closing"
wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
app=
echo "package: 1 passed, 0 failed"
