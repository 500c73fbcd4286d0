#!/usr/bin/env bash
# Draws the product mark, assets/tavero-mark.png, with ImageMagick: a 512 x 512 square
# (sharp at the 96-point splash size on a 2x display) in the brand orange, with a white
# plate ring and a bold "T" made of two rounded bars. The app rounds its corners itself.
# Also writes the sizes the app draws, 8 bits per channel, into assets/mark/ (see
# assets/README.md): decoding those costs a fraction of a millisecond, the 512 one 8 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/assets/tavero-mark.png}"

convert -size 512x512 gradient:'#FF6A1F'-'#F04400' \
  -fill none -stroke 'rgba(255,255,255,0.28)' -strokewidth 22 -draw 'circle 256,256 256,76' \
  -stroke none -fill white \
  -draw 'roundrectangle 146,150 366,214 32,32' \
  -draw 'roundrectangle 224,150 288,372 32,32' \
  -fill '#FFD7C2' -draw 'circle 352,352 352,332' \
  -depth 8 -define png:color-type=6 -strip "$out"
echo "wrote $out"
if [ $# -eq 0 ]; then
  mkdir -p "$root/assets/mark"
  for size in 48 64 96 128 192; do
    convert "$out" -filter Lanczos -resize "${size}x${size}" -depth 8 -define png:color-type=6 -strip \
      "$root/assets/mark/tavero-mark-$size.png"
    echo "wrote $root/assets/mark/tavero-mark-$size.png"
  done
fi
