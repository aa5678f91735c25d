#!/usr/bin/env bash
# Draws the main window's pictures and the windows' icons with ImageMagick, and the program's
# desktop icon as an SVG drawing with its PNG sizes rendered by rsvg-convert (librsvg2-bin).
# Run from anywhere after changing a drawing; the results are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
font=DejaVu-Sans-Bold

# A: a green dino standing on the white of the window; the background is the transparent
# colour, near white so that the drawing's soft edges blend into the window.
convert -size 113x135 xc:'#fefefe' \
  -fill '#2e9e3e' -stroke '#14521d' -strokewidth 2 \
  -draw 'ellipse 52,84 34,28 0,360' \
  -draw 'ellipse 80,40 22,17 0,360' \
  -draw 'polygon 66,56 84,54 76,74 60,72' \
  -draw 'polygon 20,88 2,118 30,100' \
  -draw 'rectangle 30,104 44,130' -draw 'rectangle 60,104 74,130' \
  -fill '#f4e04d' -stroke '#14521d' \
  -draw 'polygon 36,58 42,46 48,58' -draw 'polygon 50,56 56,44 62,56' -draw 'polygon 22,66 26,54 34,64' \
  -fill white -stroke black -strokewidth 1 -draw 'circle 86,34 90,34' \
  -fill black -draw 'circle 87,34 88,34' \
  -stroke '#14521d' -strokewidth 2 -draw 'line 84,48 98,46' \
  -transparent '#fefefe' images/dino.gif

# B: a red gem on a dark square.
convert -size 72x72 xc:'#1b1b3a' \
  -fill '#d8283a' -stroke '#ffd0d6' -strokewidth 2 \
  -draw 'polygon 36,8 62,30 36,64 10,30' \
  -fill '#ff8a96' -stroke none -draw 'polygon 36,12 50,30 36,30 22,30' \
  -fill white -draw 'circle 28,24 30,24' \
  images/gem.gif

# C: hills under a sky with a sun.
convert -size 120x128 gradient:'#6fb7ff-#d9f0ff' \
  -fill '#ffd23f' -stroke '#f29e1f' -strokewidth 2 -draw 'circle 92,28 92,44' \
  -fill '#4caf50' -stroke none -draw 'ellipse 30,128 70,50 180,360' \
  -fill '#2e7d32' -draw 'ellipse 100,128 60,36 180,360' \
  -fill '#8d6e63' -draw 'rectangle 0,118 120,128' \
  -quality 90 images/hills.jpg

# D: a strip of gold studs.
convert -size 96x9 xc:'#5a3a12' \
  -fill '#ffcc33' -stroke '#a8740f' -strokewidth 1 \
  -draw "$(for x in 6 18 30 42 54 66 78 90; do printf 'circle %d,4 %d,7 ' "$x" "$x"; done)" \
  images/studs.gif

# Icons, 32 x 32: a rounded tile with the game's mark.
icon() {  # file, tile colour, mark
  convert -size 32x32 xc:none -fill "$2" -stroke '#202020' -strokewidth 1 \
    -draw 'roundrectangle 1,1 30,30 6,6' \
    -fill white -stroke none -font "$font" -pointsize "${4:-14}" -gravity center -annotate +0+0 "$3" \
    "icons/$1.png"
}
icon main '#2e9e3e' KE
icon nes1 '#c62828' 1
icon nes2 '#ef6c00' 2
icon nes4 '#6a1b9a' 4
icon snes1 '#1565c0' S
icon snes2 '#00838f' S2 13

# The desktop icon: a save-state cartridge and a pencil on the green tile of the main window's icon.
desktop=../app/icons
mkdir -p "$desktop"
cat >"$desktop/org.korvalla.Editor.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="10" y="10" width="236" height="236" rx="44" fill="#2e9e3e" stroke="#14521d" stroke-width="8"/>
  <path d="M58 44 H170 L198 72 V204 A10 10 0 0 1 188 214 H58 A10 10 0 0 1 48 204 V54 A10 10 0 0 1 58 44 Z"
        fill="#ececec" stroke="#202020" stroke-width="7" stroke-linejoin="round"/>
  <rect x="70" y="64" width="106" height="66" rx="8" fill="#c62828" stroke="#202020" stroke-width="5"/>
  <path d="M86 112 L104 84 L118 104 L128 92 L150 112 Z" fill="#f4e04d"/>
  <g fill="#d4a017" stroke="#7a5a00" stroke-width="3">
    <rect x="72" y="176" width="14" height="28"/><rect x="96" y="176" width="14" height="28"/>
    <rect x="120" y="176" width="14" height="28"/><rect x="144" y="176" width="14" height="28"/>
  </g>
  <g transform="rotate(-45 176 168)">
    <rect x="126" y="150" width="92" height="36" fill="#ffb300" stroke="#202020" stroke-width="6"/>
    <rect x="218" y="150" width="22" height="36" fill="#f48fb1" stroke="#202020" stroke-width="6"/>
    <path d="M126 150 L94 168 L126 186 Z" fill="#f5deb3" stroke="#202020" stroke-width="6" stroke-linejoin="round"/>
    <path d="M104 162 L94 168 L104 174 Z" fill="#202020"/>
  </g>
</svg>
SVG
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$desktop/org.korvalla.Editor.svg" -o "$desktop/$size.png"
done
