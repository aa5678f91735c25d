#!/usr/bin/env bash
# Unpacks Debian's own zlib source, at the version of the machine's zlib1g-dev, for the browser
# build of the engine (emscripten's own zlib would be downloaded). Kept under
# ~/.cache/korvalla-editor/, so that every clone on the machine reuses it. Prints the folder.
# Usage: tools/fetch-zlib-source.sh
set -euo pipefail
say() { echo "fetch-zlib-source: $*" >&2; }

version=$(dpkg-query -W -f='${Version}' zlib1g-dev)
# The epoch (1:) is left out: make reads a colon in a path as a rule.
folder=${XDG_CACHE_HOME:-$HOME/.cache}/korvalla-editor/zlib-${version#*:}
if [ -f "$folder/.unpacked" ]; then
  echo "$folder"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Through apt, with a sources list and lists folder of its own, so that the machine's own apt
# configuration is left as it is; apt checks the source against Debian's signed lists.
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" >"$work/sources.list"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
apt=(apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
say "fetching Debian's zlib $version source"
"${apt[@]}" update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work" && "${apt[@]}" source --download-only "zlib=$version") >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
(cd "$work" && dpkg-source -x zlib_*.dsc source) >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
mv "$work/source" "$folder"
touch "$folder/.unpacked"
echo "$folder"
