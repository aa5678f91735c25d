#!/usr/bin/env bash
# Runs startup_bench in a private X server, many times each way, and prints the medians and ratios.
# Usage: run_startup_bench.sh STARTUP_BENCH [RUNS]
set -euo pipefail
bench=$1 runs=${2:-21}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display") XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for _ in $(seq "$runs"); do  # alternate, so both see the same machine
  for kind in bare program; do
    "$bench" "$kind" time >>"$work/$kind-time"
    "$bench" "$kind" memory >>"$work/$kind-memory"
  done
done
for kind in bare program; do
  printf '%-8s start to painted: %8s ms   peak memory: %8s KiB\n' "$kind" \
    "$(median <"$work/$kind-time")" "$(median <"$work/$kind-memory")"
done
awk -v bt="$(median <"$work/bare-time")" -v pt="$(median <"$work/program-time")" \
    -v bm="$(median <"$work/bare-memory")" -v pm="$(median <"$work/program-memory")" \
    'BEGIN { printf "ratios: start-up %.2fx, peak memory with all windows %.2fx\n", pt / bt, pm / bm }'
