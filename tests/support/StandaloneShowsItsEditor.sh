#!/usr/bin/env bash
# Starts the standalone program on a virtual display, waits for its window
# (by the window's appearance, not a clock), checks the window holds the
# editor at its full size, and keeps a screenshot.
#   StandaloneShowsItsEditor.sh <standalone program> <output folder>
set -euo pipefail
. "$(dirname "$0")/OnAVirtualDisplay.sh" 1600x1000 "$@"
app="$1"
out="$2"
mkdir -p "$out"

"$app" >"$out/standalone.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvelle$' | head -1)
if [ -z "$wid" ]; then
  echo "no Korvelle window appeared"; exit 1
fi
width=$(xwininfo -id "$wid" | awk '/Width:/ { print $2 }')
height=$(xwininfo -id "$wid" | awk '/Height:/ { print $2 }')
echo "window $wid: ${width} x ${height}"
if [ "$width" -lt 1200 ] || [ "$height" -lt 760 ]; then
  echo "the window is smaller than the editor's 1200 x 760"; exit 1
fi

xwd -silent -id "$wid" | xwdtopnm 2>/dev/null > "$out/standalone.ppm"
pnmtopng < "$out/standalone.ppm" > "$out/standalone.png"
echo "screenshot: $out/standalone.png"

# The editor is really drawn: SUMMON's terracotta fills thousands of pixels.
terracotta=$(ppmhist -noheader "$out/standalone.ppm" | awk '$1 == 194 && $2 == 65 && $3 == 47 { print $5 }')
echo "terracotta pixels: ${terracotta:-0}"
if [ "${terracotta:-0}" -lt 5000 ]; then
  echo "the editor's artwork is missing from the window"; exit 1
fi

if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended on its own"; cat "$out/standalone.log"; exit 1
fi
