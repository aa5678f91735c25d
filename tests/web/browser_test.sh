#!/usr/bin/env bash
# The browser edition's tests (browser_test.mjs) in one of Debian's browsers, with a home, XDG
# folders, fonts and an X server of the test's own; the npm packages that drive the browser are
# installed into the build folder first.
# Usage: browser_test.sh BROWSER SITE-FOLDER EDIT-STATE FIXTURES DRIVER-FOLDER
set -euo pipefail
browser=$1 site=$2 edit_state=$3 fixtures=$4 driver=$5
desktop_budget=${desktop_budget:-280}
source "$(dirname "$0")/../desktop_session.sh"
here=$(cd "$(dirname "$0")" && pwd)

[ -f "$site/index.html" ] || fail "no site in $site: make web builds it"
"$here/../../tools/fetch-browser-driver.sh" "$driver" || fail "the browser driver could not be installed"
cp "$here"/*.mjs "$driver/"
desktop_folders_and_x_server
node "$driver/browser_test.mjs" "$browser" "$site" "$here/../../tools/serve-web.py" "$edit_state" "$fixtures" "$work"
