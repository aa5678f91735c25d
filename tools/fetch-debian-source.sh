#!/usr/bin/env bash
# Fetches a Debian source package through apt, with a sources list and lists folder of its own (so
# that the machine's own apt configuration is left as it is; apt checks the source against
# Debian's signed lists), and unpacks it into FOLDER, which must not exist yet. The archives are the
# machine's own: those of its apt configuration for its release. Extra arguments go to
# dpkg-source -x (--skip-patches, say).
# Usage: tools/fetch-debian-source.sh SOURCE=VERSION FOLDER [DPKG-SOURCE-OPTION]...
set -euo pipefail
say() { echo "fetch-debian-source: $*" >&2; }
wanted=$1 folder=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || { say "cannot fetch $wanted: /etc/os-release names no release (VERSION_CODENAME)"; exit 1; }
etc=/etc/apt
"$(dirname "$0")/source-archives.sh" "$release" "$etc" >"$work/sources.list"
if [ ! -s "$work/sources.list" ]; then
  say "cannot fetch $wanted: the apt configuration in $etc names no archive for $release (sources.list or sources.list.d/*.list or *.sources)"
  exit 1
fi

mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
apt=(apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
run() {
  local what=$1
  shift
  "$@" >>"$work/apt.log" 2>&1 && return 0
  cat "$work/apt.log" >&2
  say "cannot fetch $wanted: $what failed (above is what it said)"
  exit 1
}
run "reading the source lists (apt-get update)" "${apt[@]}" update
run "downloading the source (apt-get source)" bash -c 'cd "$1" && shift && "$@"' _ "$work" "${apt[@]}" source --download-only "$wanted"
command -v dpkg-source >/dev/null || { say "cannot unpack $wanted: dpkg-source is missing (package dpkg-dev)"; exit 1; }
run "unpacking the source (dpkg-source -x)" bash -c 'cd "$1" && shift && dpkg-source -x "$@" ./*.dsc source' _ "$work" "$@"
mkdir -p "$(dirname "$folder")"
mv "$work/source" "$folder"
