#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# With --list, prints the packages of that purpose, one a line, and installs nothing.
# Usage: tools/install-deps.sh [--list] [run|check|test|bench|package|windows|test-windows|web|fresh]
set -euo pipefail
list=false
[ "${1:-}" = --list ] && { list=true; shift; }

build=(g++ cmake make pkgconf zlib1g-dev qt6-base-dev libxcb1-dev fonts-liberation2 fonts-dejavu-core qt6-wayland)
package=(dpkg-dev file lintian)
# The engine's tests alone; the build folder they share with every test is configured for the
# emulator tests too, whose cartridges cc65 assembles.
check=(libgtest-dev cc65)
# The emulators judge the edited save states and the running games (FCEUX through its Lua, with
# LuaSocket); cc65 assembles their test cartridges. The web
# players' cores come from npm, unpacked by 7z, and run in node.
emulators=(cc65 fceux lua-socket mednafen retroarch libretro-nestopia libretro-core-info libretro-bsnes-mercury-accuracy
           libretro-bsnes-mercury-balanced libretro-bsnes-mercury-performance nodejs p7zip-full python3)
# The browser edition: Debian's emscripten with CMake, and zlib's Debian source, fetched through apt
# with its signed lists; Python serves the site. Its tests run in Debian's own browsers, driven
# from node.
web=(emscripten cmake make zlib1g-dev dpkg-dev debian-archive-keyring python3)
browsers=(chromium firefox-esr webkit2gtk-driver nodejs xvfb xdotool imagemagick)
test=(clang libgtest-dev xvfb xdotool x11-utils openbox xfwm4 metacity dbus-daemon weston xwayland desktop-file-utils appstream
      mandoc fonts-noto-core at-spi2-core python3-pyatspi dbus-bin
      "${emulators[@]}" "${package[@]}" "${web[@]}" "${browsers[@]}")
# The benchmarks start the program in Xvfb, the page in Chromium (served by Python), and time live
# saves into RetroArch, which Python's UDP questions wait for.
bench=(libbenchmark-dev xvfb chromium nodejs python3 retroarch libretro-bsnes-mercury-balanced libretro-core-info cc65)
# Qt for Windows is built from Debian's qt6-base source with the machine's Qt tools; the setup is
# made by NSIS; the licence texts come from the packages of what the program carries; cc65
# assembles the cartridges that the live test runs in RetroArch.
windows=(cc65 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev ninja-build dpkg-dev debian-archive-keyring nsis googletest base-files)
# wine's X11 driver loads the X extensions' libraries itself, and its dialogs need its fonts; the
# setup test tells the setup's pages apart by their pixels, through ImageMagick; RetroArch runs the
# game that the Windows build edits live.
test_windows=(retroarch libretro-nestopia libretro-bsnes-mercury-balanced libretro-core-info python3
              wine wine64 fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1
              libxfixes3 xvfb xdotool x11-utils openbox imagemagick)
# tools/fresh-debian.sh builds a bare Debian root and clones the tree into it.
fresh=(debootstrap git)

case "${1:-run}" in
  run) wanted=("${build[@]}") ;;
  check) wanted=("${build[@]}" "${check[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}") ;;
  bench) wanted=("${build[@]}" "${bench[@]}") ;;
  package) wanted=("${build[@]}" "${package[@]}") ;;
  windows) wanted=("${build[@]}" "${windows[@]}") ;;
  test-windows) wanted=("${build[@]}" "${windows[@]}" "${test_windows[@]}") ;;
  web) wanted=("${web[@]}") ;;
  fresh) wanted=("${fresh[@]}") ;;
  *) echo "install-deps: unknown purpose '$1' (run, check, test, bench, package, windows, test-windows, web or fresh)" >&2; exit 2 ;;
esac
# Debian's nodejs comes without npm; a nodejs of another source may bring its own.
with_node=false
[[ " ${wanted[*]} " == *" nodejs "* ]] && with_node=true
if $list; then
  { printf '%s\n' "${wanted[@]}"; ! $with_node || echo npm; } | sort -u
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: this system has no apt; install these packages (or their equivalents) yourself:" >&2
  printf '  %s\n' "${wanted[@]}" >&2
  exit 1
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if $with_node && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
lock_wait=300  # seconds to wait for another apt or dpkg to let go of the package lock

# apt-get install waits for the lock by itself (and says so); apt-get update gives up at once.
update_lists() {
  local waited=0 said
  until said=$("${sudo[@]}" apt-get update -q 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$said" || [ "$waited" -ge "$lock_wait" ]; then
      printf '%s\n' "$said" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] &&
      echo "install-deps: another apt or dpkg holds the package lists' lock; waiting up to $lock_wait s for it"
    sleep 5
    waited=$((waited + 5))
  done
  printf '%s\n' "$said"
}

update_lists
"${sudo[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" "${missing[@]}"
