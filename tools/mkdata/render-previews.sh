#!/usr/bin/env bash
# Renders the demonstration layout into docs/preview through velk-cli render,
# at every zoom and kind of view, by day, at dusk, at night and below ground.
#   tools/mkdata/render-previews.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build}/bin
out=$root/docs/preview
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin/velk-mkdata" --demo-layout "$tmp/demo.nt3"
render() { "$bin/velk-cli" render "$tmp/demo.nt3" "$@" >/dev/null; }
render --out "$out/render-track-zoom1.png" --size 1024x768
render --out "$out/render-track-zoom2.png" --zoom 2 --origin 16390,16384 --size 1024x600
render --out "$out/render-track-zoom4.png" --zoom 4 --origin 16394,16383 --size 1024x600
render --out "$out/render-track-zoom8.png" --zoom 8 --origin 16398,16384 --size 1024x600
render --out "$out/render-track-zoom4-kinds.png" --zoom 4 --origin 16384,16409 --size 1024x768
render --out "$out/render-track-zoom2-diagonals.png" --zoom 2 --origin 16396,16422 --size 1024x880
render --out "$out/render-track-zoom1-dusk.png" --time 1,17:50 --size 1024x768
render --out "$out/render-track-zoom2-night.png" --zoom 2 --time 1,23:00 --origin 16390,16384 --size 1024x600
render --out "$out/render-track-zoom2-below.png" --zoom 2 --level -1 --origin 16390,16390 --size 1024x400
render --out "$out/render-overview-zoom1.png" --kind A --zoom 1 --origin 16380,16380 --size 640x480
render --out "$out/render-map-zoom1.png" --kind K --zoom 1 --origin 16352,16352 --size 128x128
echo "renders written to $out"
# The animated scenery east of the loop, a frame sequence at zoom 2 (steps
# of 50 ms from the same start): docs/screenshots/animation-step-N.png.
shots=$root/docs/screenshots
for n in 2 5 8 11; do
  render --out "$shots/animation-step-$n.png" --zoom 2 --origin 16416,16386 --size 1088x384 --time 1,12:00 \
    --anim-steps "$n" --anim-seed 5
done
echo "animation frames written to $shots"
