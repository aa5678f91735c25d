#!/usr/bin/env bash
# Fetches the libretro cores that web players run (EmulatorJS's builds of snes9x, FCEUmm and
# Nestopia, each inside RetroArch built to WebAssembly) from the npm registry at a pinned version,
# checks every file that runs against its digest, and unpacks each into FOLDER/NAME/, where the
# emulator tests run them in node. What was fetched once is kept there and checked again.
# Usage: tools/fetch-wasm-cores.sh FOLDER
set -euo pipefail
folder=$1
version=4.2.3
# The digests of the package, of the core's JavaScript and of its WebAssembly.
declare -A digests=(
  [snes9x]="0b8481c27fb929693e3c8fa3aa8773c173fa9e220c5a5b84bec234cf451a765b 63f67204bd65e2362594899e2526e955b8ee620722f7e511a08498236098ee99 2bc7b519bc185af151cc7ebc42c0a926a125be174c6467c24bb0495820adf0bf"
  [fceumm]="72d7ec8a1cace14448b9f2e177e64a37120543e117d274072b02b67576d54025 53e059d5e069a7f2c7bf63272e157934cf14c0da5b2b94e8272810ca50c167ed 2506285b7d10c8edfee17961e83e44dbaed9b2389199844c2c097d16b3b0a6f1"
  [nestopia]="823518f6be429bfc4d879abeea311f2900a4aa8198cb9ddfd7b95005cf102dd8 bc5c357a748f2f68fa10b6151a770dae4361d341462415ec8f93a32972699b46 451f19e14419c607f1ab654103c176a7ad002065a5214ceed8bcd3a51a00dfc0"
)
fail() { echo "fetch-wasm-cores: $*" >&2; exit 1; }
matches() { [ -f "$1" ] && [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$2" ]; }

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
for core in "${!digests[@]}"; do
  read -r package_digest js_digest wasm_digest <<<"${digests[$core]}"
  unpacked=$folder/$core
  if matches "$unpacked/${core}_libretro.js" "$js_digest" && matches "$unpacked/${core}_libretro.wasm" "$wasm_digest"; then
    continue
  fi
  package=$folder/emulatorjs-core-$core-$version.tgz
  if ! matches "$package" "$package_digest"; then
    rm -f "$package"
    # Only the package itself: no scripts run, no dependencies come with it, and npm's cache stays
    # in the folder. What npm said is shown when it fails: the cause (no network, a certificate).
    if ! said=$(cd "$folder" && npm pack --ignore-scripts --loglevel=error --cache "$folder/npm-cache" \
                "@emulatorjs/core-$core@$version" 2>&1 >/dev/null); then
      printf '%s\n' "$said" >&2
      fail "npm could not fetch @emulatorjs/core-$core@$version (above, what npm said)"
    fi
    matches "$package" "$package_digest" || fail "$package is not the package that was pinned"
  fi
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -xzf "$package" -C "$unpacked" --strip-components=1 "package/$core-wasm.data"
  (cd "$unpacked" && 7z x -y "$core-wasm.data" "${core}_libretro.js" "${core}_libretro.wasm" >/dev/null) ||
    fail "$unpacked/$core-wasm.data would not unpack"
  rm "$unpacked/$core-wasm.data"
  matches "$unpacked/${core}_libretro.js" "$js_digest" && matches "$unpacked/${core}_libretro.wasm" "$wasm_digest" ||
    fail "the core in $package is not the one that was pinned"
done
rm -rf "$folder/npm-cache"
