#!/usr/bin/env bash
# Runs a Windows program under wine in a wine prefix of its own, made on first use; without a
# program, only makes the prefix.
# Usage: tools/wine-run.sh PREFIX [PROGRAM [ARGUMENT...]]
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
  # wine links the prefix's Desktop and Documents to folders of HOME, which is often a test's own
  # temporary one; left dangling, they make wine's file dialog fail. So they lead into the prefix.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX/home"
    HOME=$WINEPREFIX/home XDG_CONFIG_HOME=$WINEPREFIX/home/.config wine wineboot --init >/dev/null 2>&1
  fi
) 9>"$WINEPREFIX.lock"
[ $# -gt 0 ] || exit 0
# A wine server ends as soon as its last program has; one that starts just then is now and then
# turned away by it ("wine client error: ... Connection reset by peer") before it runs, and is
# started once more.
# With KORVALLA_WINE_RETRY_SILENT set (for test programs, which print at their start), a program
# that failed without printing anything is started once more too: wine ended it before it ran.
said=$(mktemp) printed=$(mktemp)
trap 'rm -f "$said" "$printed"' EXIT
for attempt in 1 2; do
  status=0
  # wine says it at its start, long before it ends; neither copy is waited for, since wine's
  # services may keep the output open after the program.
  if [ -n "${KORVALLA_WINE_RETRY_SILENT:-}" ]; then
    wine "$@" 2> >(tee "$said" >&2) > >(tee "$printed") || status=$?
  else
    wine "$@" 2> >(tee "$said" >&2) || status=$?
  fi
  silent=false
  [ -n "${KORVALLA_WINE_RETRY_SILENT:-}" ] && [ ! -s "$said" ] && [ ! -s "$printed" ] && silent=true
  [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] && { grep -q '^wine client error' "$said" || $silent; } || exit "$status"
done
