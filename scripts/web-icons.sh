#!/usr/bin/env bash
# Draws the page's app icons from the program's one SVG icon with rsvg-convert: icon-192.png and
# icon-512.png, the picture over the whole square, and icon-maskable.png (512 px), the picture
# at half the side on the page's background, inside the circle that every mask shape keeps.
# The pixel art's 16 x 16 grid lands on whole pixels at each size, so its pixels stay square.
# Usage: scripts/web-icons.sh SVG OUTPUT_FOLDER
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SVG OUTPUT_FOLDER" >&2; exit 2; }
svg=$1
out=$2
mkdir -p "$out"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" -o "$out/icon-$size.png" "$svg"
done
# The same picture nested in a square twice its side, on the background the page and the
# manifest use (a mask shows no transparency).
body=$(sed -e '1s/<svg [^>]*>/<svg x="8" y="8" width="16" height="16" viewBox="0 0 16 16" shape-rendering="crispEdges">/' "$svg")
printf '%s\n' '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 32 32">' \
  '<rect width="32" height="32" fill="#f4f4f6"/>' "$body" '</svg>' |
  rsvg-convert -w 512 -h 512 -o "$out/icon-maskable.png"
