#!/usr/bin/env bash
# Renders the PNG sizes of the program's icons (data/icons/<N>x<N>/...) from
# their SVG drawings (data/icons/scalable/...) with rsvg-convert. The PNGs are
# kept in the repository, so a build needs no SVG renderer; run this after
# changing a drawing and commit the result.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"

if ! command -v rsvg-convert >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends librsvg2-bin
fi

sizes=(16 24 32 48 64 128 256)
for svg in scalable/*/*.svg; do
  context=$(basename "$(dirname "$svg")")
  name=$(basename "$svg" .svg)
  for size in "${sizes[@]}"; do
    mkdir -p "${size}x${size}/$context"
    rsvg-convert --width "$size" --height "$size" --output "${size}x${size}/$context/$name.png" "$svg"
  done
done
echo "Rendered ${#sizes[@]} sizes of: $(ls scalable/*/*.svg | xargs -n1 basename | tr '\n' ' ')"
