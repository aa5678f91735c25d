#!/usr/bin/env bash
# Every program that the Linux tests start (and the few files they load from a package) must come
# from a Debian package that `tools/install-deps.sh test` installs: named in its list, or a
# dependency of one that is (the ImageMagick or WebKitGTK package that holds the file), or part of
# every Debian system (Priority required: coreutils, gzip, mawk and the like). Otherwise `make test`
# on a fresh machine would find the program missing. A program whose first copy on the PATH is no
# package's (a Python of pyenv's, say) is judged by Debian's own copy, which a fresh machine uses.
# Usage: test_programs_test.sh INSTALL-DEPS
set -euo pipefail
install_deps=$1

# What the tests start, by test: a name looked up on the PATH, or a file's absolute path.
programs=(
  # desktop_session.sh, editor_session.sh: every test on a real X desktop
  Xvfb xdpyinfo xprop xwininfo xdotool openbox xfwm4 metacity dbus-run-session dbus-daemon timeout
  # end_to_end_test.sh: the cores that judge the edited state, in the program's libretro host and node
  /usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_balanced_libretro.so node od gzip cmp
  # accessibility_test.sh, atspi_events.py
  /usr/bin/python3 /usr/lib/python3/dist-packages/pyatspi/__init__.py dbus-send dbus-update-activation-environment
  /usr/libexec/at-spi-bus-launcher
  # wayland_test.sh
  weston Xwayland
  # no_display (tests/CMakeLists.txt)
  env
  # package_test.sh
  cpack dpkg-deb file desktop-file-validate appstreamcli mandoc lintian
  # web/browser_test.sh, browser_test.mjs, drivers.mjs and tools/fetch-browser-driver.sh
  npm python3 chromium firefox-esr WebKitWebDriver /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser import
  # emulators/: the cartridges, the emulators, the web players' cores (tools/fetch-wasm-cores.sh)
  ca65 ld65 /usr/games/fceux /usr/share/lua/5.1/socket.lua /usr/games/mednafen retroarch
  /usr/lib/x86_64-linux-gnu/libretro/nestopia_libretro.so /usr/share/libretro/info/nestopia_libretro.info
  /usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_accuracy_libretro.so
  /usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_performance_libretro.so 7z tar sha256sum md5sum
)

mapfile -t listed < <("$install_deps" --list test)
[ ${#listed[@]} -gt 0 ] || { echo "FAIL: $install_deps --list test printed no package" >&2; exit 1; }
is_listed() { [[ " ${listed[*]} " == *" $1 "* ]]; }
# The listed package that depends on $1 directly, if any. Each awk here reads to the end: one that
# stopped early could end dpkg-query by SIGPIPE, which pipefail takes for a failure.
listed_parent() {
  dpkg-query -W -f='${Package}\t${Depends}, ${Pre-Depends}\n' "${listed[@]}" 2>/dev/null |
    awk -F'\t' -v wanted="$1" '{
      n = split($2, parts, /[,|]/)
      for (i = 1; i <= n; i++) { name = parts[i]; sub(/^ +/, "", name); sub(/[ :(].*/, "", name); if (name == wanted && !found) { print $1; found = 1 } }
    }'
}
# The package that owns the file $1 (through a symbolic link, as for the alternatives, or the /usr
# merge's other name), if any.
owner() {
  local path
  for path in "$1" "$(readlink -f "$1")" "${1#/usr}"; do
    dpkg-query -S "$path" 2>/dev/null | awk -F': ' '!done && !/^diversion/ { sub(/:.*/, "", $1); print $1; done = 1 }' | grep . && return 0
  done
  return 1
}
# Where the program $1 is: first on the PATH; where that copy is no package's, Debian's own.
locate() {
  local found dir
  if [[ $1 == /* ]]; then
    [ -e "$1" ] && echo "$1"
    return
  fi
  found=$(command -v "$1") || return 1
  owner "$found" >/dev/null && { echo "$found"; return; }
  for dir in /usr/bin /usr/sbin /usr/games /bin /sbin; do
    if [ -x "$dir/$1" ] && owner "$dir/$1" >/dev/null; then
      echo "note: $1 on the PATH is $found, no package's; judged by $dir/$1" >&2
      echo "$dir/$1"
      return
    fi
  done
  echo "$found"
}

passed=0 failed=0
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }
for program in "${programs[@]}"; do
  if ! path=$(locate "$program"); then
    fail "$program is not on this machine: which package of the test list should bring it?"
    continue
  fi
  if ! package=$(owner "$path"); then
    fail "$program ($path) comes from no Debian package: the test list cannot bring it"
    continue
  fi
  if is_listed "$package"; then
    how="listed"
  elif [ "$(dpkg-query -W -f='${Priority}' "$package")" = required ]; then
    how="part of every Debian system"
  elif parent=$(listed_parent "$package") && [ -n "$parent" ]; then
    how="a dependency of the listed $parent"
  else
    fail "$program ($path) comes from $package, which tools/install-deps.sh's test list does not name"
    continue
  fi
  [ "$path" = "$program" ] || program="$program ($path)"
  echo "ok: $program from $package, $how"
  passed=$((passed + 1))
done
echo "test-programs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
