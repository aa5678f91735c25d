#!/usr/bin/env sh
# Writes the uninstaller's commands for the files and folders under a staged folder: every file,
# then every folder from the deepest up. Usage: uninstall-list.sh STAGE OUTPUT
set -eu
cd "$1"
{
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} >"$2"
