#!/usr/bin/env bash
# Runs the live save benchmark against RetroArch 1.14 with bsnes-mercury, headless with a
# configuration of its own, running the SNES test cartridge (assembled here).
# Usage: run_live_bench.sh LIVE_SAVE_BENCH
set -euo pipefail
bench=$1
source=$(cd "$(dirname "$0")/../tests/emulators" && pwd)
work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$source/headless_retroarch.sh"
trap '[ -n "$retroarch_pid" ] && kill "$retroarch_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
ca65 --cpu 65816 -o "$work/probe.o" "$source/snes_probe.s"
ld65 -C "$source/snes_probe.cfg" -o "$work/snes_probe.sfc" "$work/probe.o"
start_retroarch "$work/retroarch" /usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_balanced_libretro.so "$work/snes_probe.sfc"
"$bench" "127.0.0.1:$retroarch_port"
