#!/usr/bin/env bash
# Installs the browser tests' npm packages (puppeteer-core, which downloads no browser, and
# axe-core) into FOLDER, exactly as tests/web/package-lock.json pins them; npm checks each
# package against the lock's digest. Nothing is done when FOLDER already holds that lock's install.
# Usage: tools/fetch-browser-driver.sh FOLDER
set -euo pipefail
folder=$1
lock=$(dirname "$0")/../tests/web/package-lock.json
if [ -f "$folder/node_modules/.installed-lock" ] && cmp -s "$lock" "$folder/node_modules/.installed-lock"; then
  exit 0
fi
mkdir -p "$folder"
cp "$(dirname "$0")/../tests/web/package.json" "$lock" "$folder/"
# npm's cache is kept in the folder, not in the home, and removed once the packages are in.
(cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --cache "$folder/.npm-cache" --loglevel=error >/dev/null) || {
  echo "fetch-browser-driver: npm could not install the browser tests' packages into $folder (above, what npm said)" >&2
  exit 1
}
rm -rf "$folder/.npm-cache"
cp "$lock" "$folder/node_modules/.installed-lock"
