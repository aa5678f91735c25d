#!/usr/bin/env bash
# Builds Qt for Windows from Debian's own qt6-base source, at the version of the machine's Qt
# tools, with Debian's mingw-w64 and only what the program uses (Core, Gui, Widgets, the Windows
# platform and style, the GIF and JPEG image plugins). The result is kept outside the work tree,
# under ~/.cache/korvalla-editor/, named by the Debian source's version and a digest of this script
# and the toolchain file, so that every clone on the machine reuses it; the file debian-source in it
# names the source package that was built, for the licence notes. Prints the folder Qt is in.
# Usage: tools/build-qt-windows.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$top/packaging/windows/mingw-toolchain.cmake
say() { echo "build-qt-windows: $*" >&2; }

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%+*}
digest=$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)
prefix=${XDG_CACHE_HOME:-$HOME/.cache}/korvalla-editor/qt-$version-windows-$digest
if [ -f "$prefix/.built" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

say "fetching Debian's qt6-base $version source"
"$(dirname "$0")/fetch-debian-source.sh" "qt6-base=$version" "$work/source" --skip-patches

say "configuring Qt $upstream for Windows into $prefix"
mkdir "$work/build"
started=$(date +%s)
(cd "$work/build" && "$work/source/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
  -release -shared -nomake examples -nomake tests -no-opengl -no-dbus -no-pkg-config -no-icu \
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-tabletevent \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log" >&2; exit 1; }
say "building (the first build takes a while; it is kept for every later one)"
cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
rm -rf "$prefix"
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }
echo "qt6-base $version" >"$prefix/debian-source"
touch "$prefix/.built"
say "built in $(( $(date +%s) - started )) s"
echo "$prefix"
