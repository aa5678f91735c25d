#!/usr/bin/env bash
# Runs the live save benchmark against RetroArch 1.14 with bsnes-mercury, headless with a
# configuration of its own, running the SNES test cartridge (assembled here).
# Usage: run_live_bench.sh LIVE_SAVE_BENCH
set -euo pipefail
bench=$1
source=$(cd "$(dirname "$0")/../tests/emulators" && pwd)
work=$(mktemp -d)
retroarch=
trap '[ -n "$retroarch" ] && kill "$retroarch" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
ca65 --cpu 65816 -o "$work/probe.o" "$source/snes_probe.s"
ld65 -C "$source/snes_probe.cfg" -o "$work/snes_probe.sfc" "$work/probe.o"
port=$((20000 + RANDOM % 20000))
cores=/usr/lib/x86_64-linux-gnu/libretro
cat >"$work/retroarch.cfg" <<CFG
video_driver = "null"
audio_driver = "null"
input_driver = "null"
joypad_driver = "null"
network_cmd_enable = "true"
network_cmd_port = "$port"
savefile_directory = "$work"
savestate_directory = "$work"
libretro_info_path = "/usr/share/libretro/info"
config_save_on_exit = "false"
CFG
retroarch --config "$work/retroarch.cfg" -L "$cores/bsnes_mercury_balanced_libretro.so" "$work/snes_probe.sfc" \
  >"$work/retroarch.log" 2>&1 &
retroarch=$!
for _ in $(seq 100); do
  "$bench" "127.0.0.1:$port" 1 >/dev/null 2>&1 && break
  sleep 0.1
done
"$bench" "127.0.0.1:$port"
