#!/usr/bin/env bash
# The demo host on the shipped sample: every frame comes out as a JPEG that
# djpeg decodes to the clip's own picture (not flipped, colours in place),
# and the stream is the frames one after the other.
# Arguments: the demo program, the sample clip.
set -euo pipefail
demo=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -i "$sample" -vf "select=eq(n\,3)" -frames:v 1 -pix_fmt rgb24 -update 1 "$work/reference.ppm"
for mode in "rgb24 444" "yuy2 422" "uyvy 420"; do
  set -- $mode
  out="$work/$1-$2"
  "$demo" --input "$1" --sampling "$2" --out "$out" "$sample" >/dev/null
  frames=$(ls "$out"/frame_*.jpg | wc -l)
  [ "$frames" -eq 10 ] || { echo "$1 $2: $frames frames"; exit 1; }
  cat "$out"/frame_*.jpg | cmp -s - "$out/stream.mjpeg" || { echo "$1 $2: stream differs from the frames"; exit 1; }
  djpeg -outfile "$work/decoded.ppm" "$out/frame_0003.jpg"
  psnr=$(compare -metric PSNR "$work/reference.ppm" "$work/decoded.ppm" null: 2>&1 || true)
  awk -v p="$psnr" -v m="$1 $2" 'BEGIN { if (p + 0 < 28) { print m ": PSNR " p; exit 1 } }'
done
