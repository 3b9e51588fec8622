#!/usr/bin/env bash
# Regenerates the raster icons in icons/ from ui/assets/public/icon.svg.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; the results are committed,
# so a normal build never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
svg=ui/assets/public/icon.svg
rsvg-convert -w 32 -h 32 "$svg" -o icons/32x32.png
rsvg-convert -w 128 -h 128 "$svg" -o icons/128x128.png
rsvg-convert -w 256 -h 256 "$svg" -o icons/128x128@2x.png
convert icons/32x32.png -depth 8 RGBA:icons/32x32.rgba
tmp=$(mktemp -d)
for s in 16 24 32 48 64 256; do rsvg-convert -w $s -h $s "$svg" -o "$tmp/$s.png"; done
convert "$tmp"/16.png "$tmp"/24.png "$tmp"/32.png "$tmp"/48.png "$tmp"/64.png "$tmp"/256.png icons/icon.ico
rm -rf "$tmp"
