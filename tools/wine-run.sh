#!/usr/bin/env bash
# Runs a Windows program under wine in a wine prefix of its own, made on first use.
# Usage: tools/wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No offers to download wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
# Tests start side by side; the first makes the prefix while the others wait for it.
(
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init >/dev/null 2>&1
) 9>"$WINEPREFIX.lock"
exec wine "$@"
