#!/usr/bin/env bash
# Draws every skin picture (res/images/*.png, *.bmp) with ImageMagick. Deterministic and safe to
# re-run: the same ImageMagick and fonts give byte-identical files, which are committed.
#
#   res/art/draw_skin_art.sh            draw into res/images/
#   res/art/draw_skin_art.sh PREVIEW    also write enlarged previews on light and title-bar
#                                       backgrounds into the folder PREVIEW (for looking at)
#
# Palette: title bar #3C8FE0 -> #2A6CB5 with a #1F5A9E border, accent #2F7BD7 (hover #1D5BA3),
# group titles #386AA9, text #333333, secondary #808080, separators #E5E5E5, success #2DCA09,
# warning #CC6600 / #F08C1E, danger #E04343 / #C80000.
#
# Formats: PNG strips are 32-bit RGBA with no gamma or time chunks (GDI+ would otherwise apply
# the gamma). Bitmaps drawn for "mask" skins are 24-bit with the magenta key #FF00FF and no
# smoothing against it; the one "alpha" bitmap is a 32-bit BI_RGB bitmap whose alpha is 0 or 255
# only and whose clear pixels are black, so straight and premultiplied blending agree.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../images"
preview="${1:-}"
C=/usr/bin/convert
FONT_BOLD=DejaVu-Sans-Bold
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

png() { # png OUT ARGS...: run convert and write an RGBA PNG without metadata
  local f=$1
  shift
  "$C" "$@" -strip -define png:exclude-chunks=date,time,gAMA,cHRM,sRGB,bKGD,iCCP,tEXt,zTXt \
    PNG32:"$f"
}
bmp24() { # bmp24 OUT ARGS...: 24-bit bitmap
  local f=$1
  shift
  "$C" "$@" -alpha off -type TrueColor BMP3:"$f"
}
strip() { # strip OUT FRAME...: frames side by side
  local f=$1
  shift
  png "$f" "$@" -background none +append
}

# ---------------------------------------------------------------- title-bar buttons (43 x 24)
# closebtn: normal (transparent), hover (red), pressed (dark red); white 1.5 px cross.
cross=(-stroke white -strokewidth 1.5 -draw 'line 17,7.5 26,16.5' -draw 'line 26,7.5 17,16.5')
for i in 0 1 2; do
  bg=(none '#E04343' '#B52E2E')
  "$C" -size 43x24 xc:"${bg[$i]}" "${cross[@]}" "$tmp/close$i.png"
done
strip "$out/closebtn.png" "$tmp/close0.png" "$tmp/close1.png" "$tmp/close2.png"

# minbtn: the same frames in blue tints (light veil on hover, dark veil when pressed).
for i in 0 1 2; do
  bg=(none '#FFFFFF33' '#0F3C7066')
  "$C" -size 43x24 xc:"${bg[$i]}" +antialias -fill white -draw 'rectangle 17,12 26,13' "$tmp/min$i.png"
done
strip "$out/minbtn.png" "$tmp/min0.png" "$tmp/min1.png" "$tmp/min2.png"

# ---------------------------------------------------------------- one-click speed-up (4 x 160 x 44)
# normal, hover, pressed, disabled: a green pill with a lightning bolt and the label drawn in.
# The Simplified Chinese build of the picture (same id, Chinese resource language) reads "一键加速",
# drawn with WenQuanYi Micro Hei (fonts-wqy-microhei), made a little heavier by a thin outline.
FONT_CJK=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
speedup_frame() { # speedup_frame OUT TOP BOTTOM BORDER TEXT SHADOW DY [zh]
  local f=$1 top=$2 bottom=$3 border=$4 text=$5 shadow=$6 dy=$7 lang=${8:-en}
  local label=(-font "$FONT_BOLD" -pointsize 17 -gravity West
    -fill "$shadow" -annotate +46+$((dy + 1)) 'Speed Up'
    -fill "$text" -annotate +46+$dy 'Speed Up')
  if [ "$lang" = zh ]; then
    label=(-font "$FONT_CJK" -pointsize 19 -gravity West -strokewidth 0.6
      -fill "$shadow" -stroke "$shadow" -annotate +46+$((dy + 1)) '一键加速'
      -fill "$text" -stroke "$text" -annotate +46+$dy '一键加速' -stroke none)
  fi
  "$C" -size 160x44 xc:none \
    \( -size 158x42 gradient:"$top-$bottom" \) -geometry +1+1 -composite \
    \( -size 160x44 xc:none -fill white -draw 'roundrectangle 0.5,0.5 159.5,43.5 6,6' \) \
    -compose DstIn -composite -compose Over \
    -fill none -stroke '#FFFFFF55' -strokewidth 1 -draw 'line 6,1.5 153,1.5' \
    -stroke "$border" -draw 'roundrectangle 0.5,0.5 159.5,43.5 6,6' -stroke none \
    -fill "$shadow" -draw "translate 0,$((dy + 1)) polygon 31,9 20,24 27,24 24,35 36,19 29,19 33,9" \
    -fill "$text" -draw "translate 0,$dy polygon 31,9 20,24 27,24 24,35 36,19 29,19 33,9" \
    "${label[@]}" \
    "$f"
}
for lang in en zh; do
  speedup_frame "$tmp/su0.png" '#5AD336' '#24A308' '#1C8A06' white '#14700266' 0 $lang
  speedup_frame "$tmp/su1.png" '#74E24F' '#33B915' '#1C8A06' white '#14700266' 0 $lang
  speedup_frame "$tmp/su2.png" '#22990A' '#3DBE1C' '#166F05' white '#0E520266' 1 $lang
  speedup_frame "$tmp/su3.png" '#DADADA' '#C6C6C6' '#ADADAD' '#F7F7F7' '#9A9A9A55' 0 $lang
  suffix=""
  [ $lang = zh ] && suffix=".zh"
  strip "$out/btn_onekey_speedup$suffix.png" "$tmp/su0.png" "$tmp/su1.png" "$tmp/su2.png" "$tmp/su3.png"
done

# ---------------------------------------------------------------- list check marks (4 x 16 x 16)
# 0 ticked box, 1 empty box, 2 green tick, 3 red cross.
# Marks are drawn at four times the size with round ends and reduced; the boxes stay on whole pixels.
mark16() { # mark16 OUT COLOUR WIDTH MVG...: a 16 px mark on a clear ground
  local f=$1 col=$2 w=$3
  shift 3
  local draws=()
  for m in "$@"; do draws+=(-draw "stroke-linecap round stroke-linejoin round $m"); done
  "$C" -size 64x64 xc:none -fill none -stroke "$col" -strokewidth "$w" "${draws[@]}" \
    -filter box -resize 16x16 "$f"
}
mark16 "$tmp/tick0.png" white 7 'polyline 21.5,35.5 30.5,44.5 48.5,25.5'
"$C" -size 16x16 xc:none +antialias -fill '#2F7BD7' -draw 'rectangle 2,2 14,14' \
  "$tmp/tick0.png" -compose Over -composite "$tmp/lc0.png"
"$C" -size 16x16 xc:none +antialias -fill '#8FA8C4' -draw 'rectangle 2,2 14,14' \
  -fill white -draw 'rectangle 3,3 13,13' "$tmp/lc1.png"
mark16 "$tmp/lc2.png" '#2DCA09' 9 'polyline 13.5,35.5 27.5,49.5 53.5,19.5'
mark16 "$tmp/lc3.png" '#E02A2A' 8 'line 17.5,17.5 46.5,46.5' 'line 46.5,17.5 17.5,46.5'
strip "$out/listcheck.png" "$tmp/lc0.png" "$tmp/lc1.png" "$tmp/lc2.png" "$tmp/lc3.png"

# ---------------------------------------------------------------- round status badges
# badge OUT SIZE FILL EDGE GLYPH: a flat disc with a 1 px darker edge and a white glyph, drawn at
# four times the size on a 192 px grid (glyphs are written for that grid) and reduced.
badge() {
  local f=$1 s=$2 fill=$3 edge=$4 glyph=$5
  local draw=()
  case $glyph in
  tick) draw=(-fill none -stroke white -strokewidth 18
    -draw "stroke-linecap round stroke-linejoin round polyline 56,98 84,126 138,68") ;;
  bang) draw=(-stroke none -fill white -draw 'roundrectangle 84,38 108,118 12,12'
    -draw 'circle 96,145 96,160') ;;
  info) draw=(-stroke none -fill white -draw 'circle 96,52 96,67'
    -draw 'roundrectangle 84,82 108,154 12,12') ;;
  esac
  "$C" -size 192x192 xc:none -fill "$fill" -stroke "$edge" -strokewidth 4 \
    -draw 'circle 95.5,95.5 95.5,3.5' "${draw[@]}" -filter box -resize "${s}x${s}" "$f"
}
badge "$tmp/ex0.png" 48 '#2DCA09' '#25A807' tick
badge "$tmp/ex1.png" 48 '#F08C1E' '#CC6600' bang
badge "$tmp/ex2.png" 48 '#E04343' '#C80000' bang
strip "$out/examstatus48.png" "$tmp/ex0.png" "$tmp/ex1.png" "$tmp/ex2.png"

# status40: 0 orange exclamation mark, 1 blue information sign, 2 green tick.
badge "$tmp/st0.png" 40 '#F08C1E' '#CC6600' bang
badge "$tmp/st1.png" 40 '#2F7BD7' '#1D5BA3' info
badge "$tmp/st2.png" 40 '#2DCA09' '#25A807' tick
strip "$out/status40.png" "$tmp/st0.png" "$tmp/st1.png" "$tmp/st2.png"

# ---------------------------------------------------------------- animations (12 frames each)
# scanani (48 px): a memory chip inside a pale ring, with a blue arc sweeping 30 degrees a frame.
chip=(-stroke none +antialias -fill '#2F7BD7' -draw 'rectangle 16,16 31,31'
  -fill white -draw 'rectangle 19,19 28,28' -fill '#2F7BD7' -draw 'rectangle 21,21 26,26'
  -draw 'rectangle 18,12 19,15' -draw 'rectangle 22,12 23,15' -draw 'rectangle 26,12 27,15'
  -draw 'rectangle 18,32 19,35' -draw 'rectangle 22,32 23,35' -draw 'rectangle 26,32 27,35'
  -draw 'rectangle 12,18 15,19' -draw 'rectangle 12,22 15,23' -draw 'rectangle 12,26 15,27'
  -draw 'rectangle 32,18 35,19' -draw 'rectangle 32,22 35,23' -draw 'rectangle 32,26 35,27')
arc() { # arc FROM TO: polyline points of the ring (radius 78 on the 192 px grid), 2-degree steps
  awk -v a0="$1" -v a1="$2" 'BEGIN {
    for (d = a0; d <= a1 + 0.001; d += 2) {
      t = d * 3.14159265358979 / 180
      printf "%.2f,%.2f ", 95.5 + 78 * cos(t), 95.5 + 78 * sin(t)
    }
  }'
}
for i in $(seq 0 11); do
  a=$((i * 30 - 90))
  "$C" -size 192x192 xc:none -fill none -strokewidth 16 \
    -stroke '#E6EEF7' -draw 'circle 95.5,95.5 95.5,17.5' \
    -stroke '#C4DBF3' -draw "polyline $(arc $((a - 60)) $((a - 28)))" \
    -stroke '#86B5EA' -draw "polyline $(arc $((a - 30)) $((a + 2)))" \
    -stroke '#2F7BD7' -draw "polyline $(arc "$a" $((a + 40)))" \
    -filter box -resize 48x48 "${chip[@]}" "$tmp/scan$i.png"
done
strip "$out/scanani.png" $(for i in $(seq 0 11); do echo "$tmp/scan$i.png"; done)

# loading (16 px): a pale ring with a blue arc that moves 30 degrees clockwise a frame.
sarc() { # sarc FROM TO: polyline points of the small ring (radius 22 on the 64 px grid)
  awk -v a0="$1" -v a1="$2" 'BEGIN {
    for (d = a0; d <= a1 + 0.001; d += 3) {
      t = d * 3.14159265358979 / 180
      printf "%.2f,%.2f ", 31.5 + 22 * cos(t), 31.5 + 22 * sin(t)
    }
  }'
}
for i in $(seq 0 11); do
  a=$((i * 30 - 90))
  "$C" -size 64x64 xc:none -fill none -strokewidth 8 \
    -stroke '#D6E5F5' -draw 'circle 31.5,31.5 31.5,9.5' \
    -stroke '#2F7BD7' -draw "stroke-linecap round stroke-linejoin round polyline $(sarc "$a" $((a + 100)))" \
    -filter box -resize 16x16 "$tmp/load$i.png"
done
strip "$out/loading.png" $(for i in $(seq 0 11); do echo "$tmp/load$i.png"; done)

# ---------------------------------------------------------------- small list pictures
# listsort (12 x 12): 0 ascending (up), 1 descending (down).
"$C" -size 12x12 xc:none +antialias -fill '#386AA9' -draw 'polygon 2,7 9,7 5.5,3.5' "$tmp/sort0.png"
"$C" -size 12x12 xc:none +antialias -fill '#386AA9' -draw 'polygon 2,4 9,4 5.5,7.5' "$tmp/sort1.png"
strip "$out/listsort.png" "$tmp/sort0.png" "$tmp/sort1.png"

# netsetting (16 x 16): a six-tooth gear; normal, hover (blue on a pale tile), pressed, disabled.
# The gear is drawn as a mask at four times the size and reduced, which gives clean edges.
teeth=()
for t in 0 60 120; do teeth+=(-draw "translate 31.5,31.5 rotate $t rectangle -6,-30 6,30"); done
"$C" -size 64x64 xc:black -fill white "${teeth[@]}" -draw 'circle 31.5,31.5 31.5,10.5' \
  -fill black -draw 'circle 31.5,31.5 31.5,22.5' "$tmp/gearmask.png"
gear() { # gear OUT TILE COLOUR
  local f=$1 tile=$2 col=$3
  "$C" -size 16x16 xc:none +antialias -fill "$tile" -draw 'roundrectangle 0,0 15,15 2,2' \
    \( -size 64x64 xc:"$col" "$tmp/gearmask.png" -alpha off -compose CopyOpacity -composite \
    -filter box -resize 16x16 \) -compose Over -composite "$f"
}
gear "$tmp/gear0.png" none '#7A8594'
gear "$tmp/gear1.png" '#E3EEF9' '#2F7BD7'
gear "$tmp/gear2.png" '#CFE0F3' '#1D5BA3'
gear "$tmp/gear3.png" none '#CCCCCC'
strip "$out/netsetting.png" "$tmp/gear0.png" "$tmp/gear1.png" "$tmp/gear2.png" "$tmp/gear3.png"

# ---------------------------------------------------------------- bitmaps
# 101 closebtn2 (alpha, 3 x 21 x 21): grey cross; white cross on red; on dark red.
for i in 0 1 2; do
  bg=(none '#E04343' '#B52E2E')
  fg=('#808080' white white)
  "$C" -size 21x21 xc:none +antialias -fill "${bg[$i]}" \
    -draw 'rectangle 2,0 18,20' -draw 'rectangle 0,2 20,18' -draw 'rectangle 1,1 19,19' \
    -stroke "${fg[$i]}" -strokewidth 2 -draw 'line 6,6 14,14' -draw 'line 14,6 6,14' "$tmp/c2_$i.png"
done
"$C" "$tmp/c2_0.png" "$tmp/c2_1.png" "$tmp/c2_2.png" -background none +append \
  -channel A -threshold 50% +channel -background black -alpha background \
  -define bmp3:alpha=true BMP3:"$out/closebtn2.bmp"

# 102 panel frame (3 x 3): light blue-grey border around a white centre.
bmp24 "$out/panel.bmp" -size 3x3 xc:'#C5D3E2' -fill white -draw 'point 1,1'
# 103 listitembg (mask, 3 x 3): only the bottom row is painted, a #E5E5E5 separator.
bmp24 "$out/listitembg.bmp" -size 3x3 xc:'#FF00FF' +antialias -fill '#E5E5E5' -draw 'rectangle 0,2 2,2'
# 104 dialog frame (3 x 3): window border #1F5A9E around a white centre.
bmp24 "$out/dlgframe.bmp" -size 3x3 xc:'#1F5A9E' -fill white -draw 'point 1,1'
# 105 title bar (3 x 32): border on top, left and right; the blue gradient in the middle column.
bmp24 "$out/dlghead.bmp" -size 3x32 xc:'#1F5A9E' \( -size 1x31 gradient:'#3C8FE0-#2A6CB5' \) \
  -geometry +1+1 -composite
# 106 progress track (mask, 5 x 16) and 107 progress fill (mask, 5 x 14): clipped corners. The
# fill is as tall as the track's inside, so the percentage (at most 14 pixels high) lies wholly on
# the fill or wholly on the track, never half on each.
bmp24 "$out/progressbg.bmp" -size 5x16 xc:'#C9D6E5' +antialias -fill '#E6EEF7' -draw 'rectangle 1,1 3,14' \
  -fill '#FF00FF' -draw 'point 0,0' -draw 'point 4,0' -draw 'point 0,15' -draw 'point 4,15'
bmp24 "$out/progresspos.bmp" -size 5x14 gradient:'#5FA4EE-#2A6CB5' +antialias \
  -fill '#FF00FF' -draw 'point 0,0' -draw 'point 4,0' -draw 'point 0,13' -draw 'point 4,13'
# 108 group title band (3 x 3): pale blue band with a separator below.
bmp24 "$out/listtitlebg.bmp" -size 3x3 xc:'#F2F6FB' +antialias -fill '#DCE5EF' -draw 'rectangle 0,2 2,2'

# ================================================================ main window (layout 103)
# 140 mainhead (3 x 37): the main window's taller title bar, border on top, left and right.
bmp24 "$out/mainhead.bmp" -size 3x37 xc:'#1F5A9E' \( -size 1x36 gradient:'#3C8FE0-#2A6CB5' \) \
  -geometry +1+1 -composite

# 340 mainbadge (2 x 56 x 56): the figures band's badge, a blue disc with a white glyph:
# 0 a speed gauge (running programs), 1 two stacked windows (opened windows). Drawn at four
# times the size on a 224 px grid and reduced.
disc=(-size 224x224 gradient:'#4FA0EE-#2566B3' -alpha set
  \( -size 224x224 xc:none -fill white -draw 'circle 111.5,111.5 111.5,6' \)
  -compose DstIn -composite -compose Over
  -fill none -stroke '#1F5A9E' -strokewidth 4 -draw 'circle 111.5,111.5 111.5,7.5' -stroke none)
gauge_arc() { # points of the gauge's arc (radius 70 around 111.5,121.5), from 150 to 390 degrees
  awk 'BEGIN { for (d = 150; d <= 390.001; d += 3) { t = d * 3.14159265358979 / 180;
    printf "%.2f,%.2f ", 111.5 + 70 * cos(t), 121.5 + 70 * sin(t) } }'
}
"$C" "${disc[@]}" -fill none -stroke white -strokewidth 18 \
  -draw "stroke-linecap round stroke-linejoin round polyline $(gauge_arc)" \
  -stroke '#FFFFFFA0' -strokewidth 8 -draw 'stroke-linecap round line 111.5,67 111.5,79' \
  -draw 'stroke-linecap round line 62,92 72,98' -draw 'stroke-linecap round line 161,92 151,98' \
  -stroke white -strokewidth 14 -draw 'stroke-linecap round line 111.5,121.5 150,86' \
  -stroke none -fill white -draw 'circle 111.5,121.5 111.5,101' \
  -fill '#2A6CB5' -draw 'circle 111.5,121.5 111.5,112' \
  -filter box -resize 56x56 "$tmp/badge0.png"
"$C" "${disc[@]}" -stroke none -fill '#FFFFFFB0' -draw 'roundrectangle 48,52 150,136 8,8' \
  -fill '#2A6CB5' -draw 'rectangle 56,72 142,128' \
  -fill white -draw 'roundrectangle 76,84 178,168 8,8' \
  -fill '#9CC6F2' -draw 'rectangle 76,92 178,104' -fill white -draw 'rectangle 76,84 178,92' \
  -fill '#2F7BD7' -draw 'circle 164,94 164,98' \
  -fill '#D6E6F7' -draw 'rectangle 88,116 166,122' -draw 'rectangle 88,132 150,138' \
  -draw 'rectangle 88,148 158,154' \
  -filter box -resize 56x56 "$tmp/badge1.png"
strip "$out/mainbadge.png" "$tmp/badge0.png" "$tmp/badge1.png"

# ================================================================ double size (2x)
# Every picture again at twice the size, as NAME@2x.png / NAME@2x.bmp, for displays at 125 % and
# more (the program reduces them for scales between). Shapes drawn on a fine grid are reduced from
# it to the 2x size; pictures made of whole pixels (frames, bands, boxes, arrows, the chip) have
# each pixel doubled, so their lines stay crisp at 2 pixels; gradients are drawn again at 2x.
x2() { # x2 IN OUT: every pixel doubled
  "$C" "$1" -scale 200% "$2"
}

# closebtn / minbtn (43 x 24 -> 86 x 48): the cross 3 px wide, the bar 4 px high.
cross2=(-stroke white -strokewidth 3 -draw 'line 34.5,15.5 52.5,33.5' -draw 'line 52.5,15.5 34.5,33.5')
for i in 0 1 2; do
  bg=(none '#E04343' '#B52E2E')
  "$C" -size 86x48 xc:"${bg[$i]}" "${cross2[@]}" "$tmp/close2x$i.png"
done
strip "$out/closebtn@2x.png" "$tmp/close2x0.png" "$tmp/close2x1.png" "$tmp/close2x2.png"
for i in 0 1 2; do
  bg=(none '#FFFFFF33' '#0F3C7066')
  "$C" -size 86x48 xc:"${bg[$i]}" +antialias -fill white -draw 'rectangle 34,24 53,27' "$tmp/min2x$i.png"
done
strip "$out/minbtn@2x.png" "$tmp/min2x0.png" "$tmp/min2x1.png" "$tmp/min2x2.png"

# btn_onekey_speedup (4 x 320 x 88): the same pill, bolt and label at twice the size.
speedup_frame2() { # speedup_frame2 OUT TOP BOTTOM BORDER TEXT SHADOW DY [zh]
  local f=$1 top=$2 bottom=$3 border=$4 text=$5 shadow=$6 dy=$7 lang=${8:-en}
  local label=(-font "$FONT_BOLD" -pointsize 34 -gravity West
    -fill "$shadow" -annotate +92+$((dy * 2 + 2)) 'Speed Up'
    -fill "$text" -annotate +92+$((dy * 2)) 'Speed Up')
  if [ "$lang" = zh ]; then
    label=(-font "$FONT_CJK" -pointsize 38 -gravity West -strokewidth 1.2
      -fill "$shadow" -stroke "$shadow" -annotate +92+$((dy * 2 + 2)) '一键加速'
      -fill "$text" -stroke "$text" -annotate +92+$((dy * 2)) '一键加速' -stroke none)
  fi
  local bolt='polygon 62,18 40,48 54,48 48,70 72,38 58,38 66,18'
  "$C" -size 320x88 xc:none \
    \( -size 316x84 gradient:"$top-$bottom" \) -geometry +2+2 -composite \
    \( -size 320x88 xc:none -fill white -draw 'roundrectangle 1,1 319,87 12,12' \) \
    -compose DstIn -composite -compose Over \
    -fill none -stroke '#FFFFFF55' -strokewidth 2 -draw 'line 12,3.5 307,3.5' \
    -stroke "$border" -strokewidth 2 -draw 'roundrectangle 1,1 319,87 12,12' -stroke none \
    -fill "$shadow" -draw "translate 0,$((dy * 2 + 2)) $bolt" \
    -fill "$text" -draw "translate 0,$((dy * 2)) $bolt" \
    "${label[@]}" \
    "$f"
}
for lang in en zh; do
  speedup_frame2 "$tmp/su2x0.png" '#5AD336' '#24A308' '#1C8A06' white '#14700266' 0 $lang
  speedup_frame2 "$tmp/su2x1.png" '#74E24F' '#33B915' '#1C8A06' white '#14700266' 0 $lang
  speedup_frame2 "$tmp/su2x2.png" '#22990A' '#3DBE1C' '#166F05' white '#0E520266' 1 $lang
  speedup_frame2 "$tmp/su2x3.png" '#DADADA' '#C6C6C6' '#ADADAD' '#F7F7F7' '#9A9A9A55' 0 $lang
  suffix=""
  [ $lang = zh ] && suffix=".zh"
  strip "$out/btn_onekey_speedup$suffix@2x.png" "$tmp/su2x0.png" "$tmp/su2x1.png" "$tmp/su2x2.png" "$tmp/su2x3.png"
done

# listcheck (4 x 32 x 32): boxes doubled, marks reduced from their 64 px grid to 32.
mark32() { # mark32 OUT COLOUR WIDTH MVG...
  local f=$1 col=$2 w=$3
  shift 3
  local draws=()
  for m in "$@"; do draws+=(-draw "stroke-linecap round stroke-linejoin round $m"); done
  "$C" -size 64x64 xc:none -fill none -stroke "$col" -strokewidth "$w" "${draws[@]}" \
    -filter box -resize 32x32 "$f"
}
mark32 "$tmp/tick2x0.png" white 7 'polyline 21.5,35.5 30.5,44.5 48.5,25.5'
"$C" -size 16x16 xc:none +antialias -fill '#2F7BD7' -draw 'rectangle 2,2 14,14' -scale 200% \
  "$tmp/tick2x0.png" -compose Over -composite "$tmp/lc2x0.png"
x2 "$tmp/lc1.png" "$tmp/lc2x1.png"
mark32 "$tmp/lc2x2.png" '#2DCA09' 9 'polyline 13.5,35.5 27.5,49.5 53.5,19.5'
mark32 "$tmp/lc2x3.png" '#E02A2A' 8 'line 17.5,17.5 46.5,46.5' 'line 46.5,17.5 17.5,46.5'
strip "$out/listcheck@2x.png" "$tmp/lc2x0.png" "$tmp/lc2x1.png" "$tmp/lc2x2.png" "$tmp/lc2x3.png"

# examstatus48 (3 x 96) and status40 (3 x 80): the badges reduced from their 192 px grid.
badge "$tmp/ex2x0.png" 96 '#2DCA09' '#25A807' tick
badge "$tmp/ex2x1.png" 96 '#F08C1E' '#CC6600' bang
badge "$tmp/ex2x2.png" 96 '#E04343' '#C80000' bang
strip "$out/examstatus48@2x.png" "$tmp/ex2x0.png" "$tmp/ex2x1.png" "$tmp/ex2x2.png"
badge "$tmp/st2x0.png" 80 '#F08C1E' '#CC6600' bang
badge "$tmp/st2x1.png" 80 '#2F7BD7' '#1D5BA3' info
badge "$tmp/st2x2.png" 80 '#2DCA09' '#25A807' tick
strip "$out/status40@2x.png" "$tmp/st2x0.png" "$tmp/st2x1.png" "$tmp/st2x2.png"

# scanani (12 x 96): the ring reduced from its grid, the chip's pixels doubled over it.
"$C" -size 48x48 xc:none "${chip[@]}" -scale 200% "$tmp/chip2x.png"
for i in $(seq 0 11); do
  a=$((i * 30 - 90))
  "$C" -size 192x192 xc:none -fill none -strokewidth 16 \
    -stroke '#E6EEF7' -draw 'circle 95.5,95.5 95.5,17.5' \
    -stroke '#C4DBF3' -draw "polyline $(arc $((a - 60)) $((a - 28)))" \
    -stroke '#86B5EA' -draw "polyline $(arc $((a - 30)) $((a + 2)))" \
    -stroke '#2F7BD7' -draw "polyline $(arc "$a" $((a + 40)))" \
    -filter box -resize 96x96 "$tmp/chip2x.png" -compose Over -composite "$tmp/scan2x$i.png"
done
strip "$out/scanani@2x.png" $(for i in $(seq 0 11); do echo "$tmp/scan2x$i.png"; done)

# loading (12 x 32).
for i in $(seq 0 11); do
  a=$((i * 30 - 90))
  "$C" -size 64x64 xc:none -fill none -strokewidth 8 \
    -stroke '#D6E5F5' -draw 'circle 31.5,31.5 31.5,9.5' \
    -stroke '#2F7BD7' -draw "stroke-linecap round stroke-linejoin round polyline $(sarc "$a" $((a + 100)))" \
    -filter box -resize 32x32 "$tmp/load2x$i.png"
done
strip "$out/loading@2x.png" $(for i in $(seq 0 11); do echo "$tmp/load2x$i.png"; done)

# listsort (2 x 24): the arrows' pixels doubled.
x2 "$tmp/sort0.png" "$tmp/sort2x0.png"
x2 "$tmp/sort1.png" "$tmp/sort2x1.png"
strip "$out/listsort@2x.png" "$tmp/sort2x0.png" "$tmp/sort2x1.png"

# netsetting (4 x 32): the tile's pixels doubled, the gear reduced from its 64 px mask.
gear2() { # gear2 OUT TILE COLOUR
  local f=$1 tile=$2 col=$3
  "$C" \( -size 16x16 xc:none +antialias -fill "$tile" -draw 'roundrectangle 0,0 15,15 2,2' -scale 200% \) \
    \( -size 64x64 xc:"$col" "$tmp/gearmask.png" -alpha off -compose CopyOpacity -composite \
    -filter box -resize 32x32 \) -compose Over -composite "$f"
}
gear2 "$tmp/gear2x0.png" none '#7A8594'
gear2 "$tmp/gear2x1.png" '#E3EEF9' '#2F7BD7'
gear2 "$tmp/gear2x2.png" '#CFE0F3' '#1D5BA3'
gear2 "$tmp/gear2x3.png" none '#CCCCCC'
strip "$out/netsetting@2x.png" "$tmp/gear2x0.png" "$tmp/gear2x1.png" "$tmp/gear2x2.png" "$tmp/gear2x3.png"

# mainbadge (2 x 112): reduced from the 224 px grid.
"$C" "${disc[@]}" -fill none -stroke white -strokewidth 18 \
  -draw "stroke-linecap round stroke-linejoin round polyline $(gauge_arc)" \
  -stroke '#FFFFFFA0' -strokewidth 8 -draw 'stroke-linecap round line 111.5,67 111.5,79' \
  -draw 'stroke-linecap round line 62,92 72,98' -draw 'stroke-linecap round line 161,92 151,98' \
  -stroke white -strokewidth 14 -draw 'stroke-linecap round line 111.5,121.5 150,86' \
  -stroke none -fill white -draw 'circle 111.5,121.5 111.5,101' \
  -fill '#2A6CB5' -draw 'circle 111.5,121.5 111.5,112' \
  -filter box -resize 112x112 "$tmp/badge2x0.png"
"$C" "${disc[@]}" -stroke none -fill '#FFFFFFB0' -draw 'roundrectangle 48,52 150,136 8,8' \
  -fill '#2A6CB5' -draw 'rectangle 56,72 142,128' \
  -fill white -draw 'roundrectangle 76,84 178,168 8,8' \
  -fill '#9CC6F2' -draw 'rectangle 76,92 178,104' -fill white -draw 'rectangle 76,84 178,92' \
  -fill '#2F7BD7' -draw 'circle 164,94 164,98' \
  -fill '#D6E6F7' -draw 'rectangle 88,116 166,122' -draw 'rectangle 88,132 150,138' \
  -draw 'rectangle 88,148 158,154' \
  -filter box -resize 112x112 "$tmp/badge2x1.png"
strip "$out/mainbadge@2x.png" "$tmp/badge2x0.png" "$tmp/badge2x1.png"

# Bitmaps. closebtn2 (alpha, 3 x 42): pixels doubled, alpha still 0 or 255 over black.
"$C" "$out/closebtn2.bmp" -scale 200% -channel A -threshold 50% +channel -background black -alpha background \
  -define bmp3:alpha=true BMP3:"$out/closebtn2@2x.bmp"
# Frames and bands of whole pixels (6 x 6, 10 x 32): doubled, so 1 px borders become 2 px and the
# magenta key stays unsmoothed.
for n in panel listitembg dlgframe listtitlebg progressbg; do
  bmp24 "$out/$n@2x.bmp" "$out/$n.bmp" -scale 200%
done
# Gradients drawn again at 2x: the progress fill (10 x 28), the title bars (6 x 64, 6 x 74).
bmp24 "$out/progresspos@2x.bmp" -size 10x28 gradient:'#5FA4EE-#2A6CB5' +antialias -fill '#FF00FF' \
  -draw 'rectangle 0,0 1,1' -draw 'rectangle 8,0 9,1' -draw 'rectangle 0,26 1,27' -draw 'rectangle 8,26 9,27'
bmp24 "$out/dlghead@2x.bmp" -size 6x64 xc:'#1F5A9E' \( -size 2x62 gradient:'#3C8FE0-#2A6CB5' \) \
  -geometry +2+2 -composite
bmp24 "$out/mainhead@2x.bmp" -size 6x74 xc:'#1F5A9E' \( -size 2x72 gradient:'#3C8FE0-#2A6CB5' \) \
  -geometry +2+2 -composite

# ---------------------------------------------------------------- previews (not committed)
if [[ -n $preview ]]; then
  mkdir -p "$preview"
  for f in "$out"/*.png "$out"/*.bmp; do
    n=$(basename "${f%.*}")
    zoom=400%
    [[ $n == *@2x* ]] && zoom=200%
    "$C" "$f" -background white -alpha remove -scale $zoom "$preview/$n.white.png"
    "$C" \( "$f" -alpha set \) -size "$("$C" "$f" -format '%wx%h' info:)" gradient:'#3C8FE0-#2A6CB5' \
      +swap -compose Over -composite -scale $zoom "$preview/$n.blue.png"
  done
fi
