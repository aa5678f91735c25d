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

say "fetching Debian's zlib $version source"
rm -rf "$folder"
"$(dirname "$0")/fetch-debian-source.sh" "zlib=$version" "$folder"
touch "$folder/.unpacked"
echo "$folder"
