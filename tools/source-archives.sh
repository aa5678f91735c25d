#!/usr/bin/env bash
# Prints, as deb-src lines of a sources.list, the archives that an apt configuration takes binary
# packages of RELEASE from (RELEASE itself, RELEASE-updates, RELEASE-security and the like), in the
# one-line form (sources.list, sources.list.d/*.list) or in deb822 (sources.list.d/*.sources).
# Others (a vendor's own repository, another release) are left out, as they may carry no sources.
# With --binary, the same archives as deb lines; with --mirror, only the first archive's address that
# carries RELEASE itself (the machine's Debian mirror, for debootstrap), failing where there is none.
# Usage: tools/source-archives.sh [--binary | --mirror] RELEASE [APT-ETC-FOLDER]
set -euo pipefail
kind=deb-src
case ${1:-} in
  --binary) kind=deb; shift ;;
  --mirror) kind=mirror; shift ;;
esac
release=$1 etc=${2:-/etc/apt}
shopt -s nullglob

if [ "$kind" = mirror ]; then
  # Without the options, a line is "deb URI SUITE COMPONENTS...".
  "$0" --binary "$release" "$etc" | sed 's/ \[[^]]*\]//' |
    awk -v release="$release" '!found && $3 == release { print $2; found = 1 } END { exit !found }'
  exit
fi

for list in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  awk -v release="$release" -v kind="$kind" '
    { sub(/#.*/, "") }
    $1 == "deb" {
      options = ""
      if (match($0, /\[[^]]*\]/)) { options = substr($0, RSTART, RLENGTH) " "; $0 = substr($0, 1, RSTART - 1) substr($0, RSTART + RLENGTH) }
      if ($3 != release && index($3, release "-") != 1) next
      line = kind " " options $2 " " $3
      for (i = 4; i <= NF; i++) line = line " " $i
      print line
    }' "$list"
done

for sources in "$etc"/sources.list.d/*.sources; do
  awk -v release="$release" -v kind="$kind" '
    function flush(   n, uris, suites, i, j, options) {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") {
        options = (signed ~ /^\// ? "[signed-by=" signed "] " : "")
        n = split(uri, uris, " "); split(suite, suites, " ")
        for (i = 1; i <= n; i++)
          for (j in suites)
            if (suites[j] == release || index(suites[j], release "-") == 1)
              print kind " " options uris[i] " " suites[j] " " components
      }
      types = uri = suite = components = signed = enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { next }  # a continuation line: an inline key, which a one-line entry cannot carry
    {
      field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uri = value
      else if (field == "suites") suite = value
      else if (field == "components") components = value
      else if (field == "signed-by") signed = value
      else if (field == "enabled") enabled = tolower(value)
    }
    END { flush() }' "$sources"
done
