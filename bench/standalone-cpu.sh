#!/usr/bin/env bash
# CPU of the running standalone program (share of one core over 20 seconds),
# the editor showing and hidden, at 1200 x 760 and 2400 x 1520, on a private
# virtual display with a private HOME (no device: stopped).
#   bench/standalone-cpu.sh [standalone program]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build/Korvelle_artefacts/Release/Standalone/Korvelle}"
if [ -z "${KORVELLE_ON_VIRTUAL_DISPLAY:-}" ]; then
  export KORVELLE_ON_VIRTUAL_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 3000x2000x24" "$0" "$app"
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/korvelle-cpu.XXXXXX")"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
"$app" >"$home/standalone.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
measure() {
  local a b
  a=$(ticks); sleep 20; b=$(ticks)
  echo "$1: $(awk -v d=$((b - a)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", d / hz / 20 * 100 }') % of a core"
}
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvelle$' | head -1)
sleep 3 # the first pattern and the first frames settle; the figure is a rate
measure "1200 x 760 showing"
xdotool windowunmap --sync "$wid"
measure "1200 x 760 hidden"
xdotool windowmap --sync "$wid"
xdotool windowsize --sync "$wid" 2408 1554
measure "2400 x 1520 showing"
xdotool windowunmap --sync "$wid"
measure "2400 x 1520 hidden"
