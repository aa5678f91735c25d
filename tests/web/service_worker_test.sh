#!/usr/bin/env bash
# The service worker that the browser edition's build writes (web/service_worker.cmake): it lists
# every other file of the site, and names its cache by a digest that changes with a file's bytes
# or name and with nothing else, so that a changed site installs a new worker.
# Usage: service_worker_test.sh CMAKE WEB_FOLDER
set -euo pipefail
cmake=$1 web=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL service_worker: $*" >&2; exit 1; }

site=$work/site
mkdir -p "$site/icons"
printf 'page' >"$site/index.html"
printf 'icon' >"$site/icons/a.png"
write() { "$cmake" -DSITE="$site" -DTEMPLATE="$web/site/sw.js.in" -P "$web/service_worker.cmake"; }
cache() { sed -n "s/^const cache = '\(.*\)';$/\1/p" "$site/sw.js"; }
listed() { sed -n "s/^  '\(.*\)',$/\1/p" "$site/sw.js" | tr '\n' ' '; }

write
first=$(cache)
[[ $first =~ ^korvalla-editor-[0-9a-f]{16}$ ]] || fail "the cache is named '$first'"
[ "$(listed)" = "./ icons/a.png index.html " ] || fail "the worker lists $(listed)"
! grep -q '@' "$site/sw.js" || fail "the worker keeps a placeholder: $(grep '@' "$site/sw.js")"
write
[ "$(cache)" = "$first" ] || fail "the same site named its cache anew"

printf 'Page' >"$site/index.html"
write
changed=$(cache)
[ "$changed" != "$first" ] || fail "a changed file left the cache's name as it was"
mv "$site/icons/a.png" "$site/icons/b.png"
write
[ "$(cache)" != "$changed" ] || fail "a renamed file left the cache's name as it was"
[ "$(listed)" = "./ icons/b.png index.html " ] || fail "after a rename the worker lists $(listed)"
echo "service_worker: 1 passed, 0 failed"
