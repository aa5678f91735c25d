#!/usr/bin/env bash
# Fetches a Debian source package through apt, with a sources list and lists folder of its own (so
# that the machine's own apt configuration is left as it is; apt checks the source against
# Debian's signed lists), and unpacks it into FOLDER, which must not exist yet. Extra arguments go
# to dpkg-source -x (--skip-patches, say).
# Usage: tools/fetch-debian-source.sh SOURCE=VERSION FOLDER [DPKG-SOURCE-OPTION]...
set -euo pipefail
wanted=$1 folder=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" >"$work/sources.list"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
apt=(apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work" && "${apt[@]}" source --download-only "$wanted") >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work" && dpkg-source -x "$@" ./*.dsc source) >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
mkdir -p "$(dirname "$folder")"
mv "$work/source" "$folder"
