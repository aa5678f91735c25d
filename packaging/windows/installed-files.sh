#!/usr/bin/env sh
# Writes the setup's lists of what it installs from a staged folder, as two macros that apply a
# macro to each entry: ForEachInstalledFile (every file, the uninstaller among them) and
# ForEachInstalledFolder (every folder, the deepest first). Usage: installed-files.sh STAGE OUTPUT
set -eu
cd "$1"
windows_names() { sed 's|^\./||; s|/|\\|g'; }
{
  echo '!macro ForEachInstalledFile DO'
  { find . -type f | windows_names; echo 'Uninstall.exe'; } | sort | sed 's|.*|  !insertmacro ${DO} "&"|'
  echo '!macroend'
  echo '!macro ForEachInstalledFolder DO'
  find . -mindepth 1 -type d | windows_names | sort -r | sed 's|.*|  !insertmacro ${DO} "&"|'
  echo '!macroend'
} >"$2"
