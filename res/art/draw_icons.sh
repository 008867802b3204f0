#!/usr/bin/env bash
# Draws the program icon (a blue rounded tile with a white memory-chip gauge) at every size the
# icon files hold. Re-run after changing the drawing; the .ico files are committed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../icons"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
CONVERT=/usr/bin/convert

draw() {  # draw SIZE FILE: the master drawing at 256 px scaled to SIZE
  local s=$1 f=$2
  "$CONVERT" -size 256x256 gradient:'#3C8FE0-#2A6CB5' \
    \( -size 256x256 xc:black -fill white -draw 'roundrectangle 8,8 247,247 44,44' \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill none -stroke '#1F5A9E' -strokewidth 6 -draw 'roundrectangle 8,8 247,247 44,44' \
    -stroke none -fill white -draw 'roundrectangle 64,70 192,186 14,14' \
    -fill '#2A6CB5' -draw 'rectangle 84,90 172,166' \
    -fill '#2DCA09' -draw 'rectangle 84,128 104,166' -draw 'rectangle 110,112 130,166' -draw 'rectangle 136,100 156,166' \
    -fill white \
    -draw 'rectangle 84,40 96,70' -draw 'rectangle 110,40 122,70' -draw 'rectangle 136,40 148,70' -draw 'rectangle 160,40 172,70' \
    -draw 'rectangle 84,186 96,216' -draw 'rectangle 110,186 122,216' -draw 'rectangle 136,186 148,216' -draw 'rectangle 160,186 172,216' \
    -filter Lanczos -resize "${s}x${s}" "$f"
}

for s in 16 24 32 48 64 256; do draw "$s" "$tmp/$s.png"; done
"$CONVERT" "$tmp/256.png" "$tmp/64.png" "$tmp/48.png" "$tmp/32.png" "$tmp/24.png" "$tmp/16.png" "$out/app.ico"
"$CONVERT" "$tmp/16.png" "$tmp/24.png" "$tmp/32.png" "$out/app_small.ico"
"$CONVERT" "$tmp/256.png" "$here/app_icon_preview.png"
