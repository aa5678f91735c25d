#!/usr/bin/env bash
# Runs a Qt test program for Windows under wine, offscreen, and prints its report. Qt's test log
# goes to the debugger's output where standard output is no console, so the report is written to
# a file and printed from there. wine passes no QT_ variable on to the program, so the platform
# comes on its command line. Usage: windows_qt_test.sh WINE_PREFIX PROGRAM [PLATFORM [FUNCTION...]]
set -uo pipefail
here=$(dirname "$0")
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$here/../tools/wine-run.sh" "$1" "$2" -platform "${3:-offscreen}" -o "Z:${report//\//\\},txt" "${@:4}"
status=$?
# The offscreen platform warns at every window that it cannot raise or grab it.
grep -v "does not support" "$report"
exit "$status"
