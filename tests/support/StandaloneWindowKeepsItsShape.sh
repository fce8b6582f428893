#!/usr/bin/env bash
# The standalone program's window on a bare display and under a window
# manager: one title bar (the framework's without a manager, the desktop's
# with one), the editor's limits and proportions published to the desktop,
# and a size forced from outside that would cut the editor off put right.
# Every wait is for a condition (a window, a property, a size), never a time.
#   StandaloneWindowKeepsItsShape.sh <standalone program> <output folder>
set -euo pipefail
. "$(dirname "$0")/OnAVirtualDisplay.sh" 2600x1700 "$@"
app="$1"
out="$2"
mkdir -p "$out"

# A private settings folder, so the user's window position and devices are
# neither read nor written.
home="$(mktemp -d "${TMPDIR:-/tmp}/korvelle-window.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

# Polls a condition until it holds or 60 seconds have gone; says which failed.
wait_for() {
  local what="$1"; shift
  local deadline=$((SECONDS + 60))
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then echo "never happened: $what"; return 1; fi
    sleep 0.1
  done
}

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }
at_least() { read -r w h < <(size_of "$1"); [ "$w" -ge "$2" ] && [ "$h" -ge "$3" ]; }

start_app() {
  "$app" >"$out/$1.log" 2>&1 &
  pids+=($!)
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvelle$' | head -1)
  [ -n "$wid" ] || { echo "no Korvelle window appeared ($1)"; exit 1; }
}

stop_app() {
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}

# ---- a bare display: the framework's title bar, and limits held by the program
start_app bare
read -r w h < <(size_of "$wid")
echo "bare display: window $w x $h"
if [ "$h" -le $((w * 760 / 1200)) ]; then
  echo "no title bar on a bare display: the program's menu would be out of reach"; exit 1
fi
xdotool windowsize "$wid" 500 300
wait_for "the window growing back to hold the whole editor" at_least "$wid" 720 456
read -r w h < <(size_of "$wid")
echo "bare display after an outside resize to 500 x 300: $w x $h"
stop_app

# ---- under a window manager: its title bar only, and the limits published
openbox >"$out/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# Once, under a loaded CI run, the window manager never came up; what it said
# is the only clue to why, so it is shown.
wait_for "the window manager" wm_running || { echo "openbox said:"; cat "$out/openbox.log"; exit 1; }
start_app managed
hints() { xprop -id "$wid" WM_NORMAL_HINTS; }
published() { hints | grep -q 'program specified minimum size: 720 by 456'; }
wait_for "the editor's limits published to the desktop" published
hints | tee "$out/hints.txt"
grep -q 'program specified maximum size: 2400 by 1520' "$out/hints.txt" || { echo "no maximum size published"; exit 1; }
grep -q 'program specified minimum aspect ratio: 15789/10000' "$out/hints.txt" || { echo "no aspect ratio published"; exit 1; }
read -r w h < <(size_of "$wid")
echo "window manager: client window $w x $h"
if [ "$w" -ne 1200 ] || [ "$h" -ne 760 ]; then
  echo "the window holds more than the editor: a second title bar?"; exit 1
fi
xdotool windowsize "$wid" 500 300
# The manager keeps the published limits; the program sees a size it can show.
wait_for "a size the editor fits" at_least "$wid" 720 456
read -r w h < <(size_of "$wid")
echo "window manager after an outside resize to 500 x 300: $w x $h"
xwd -silent -id "$wid" | xwdtopnm 2>/dev/null | pnmtopng > "$out/managed.png"
stop_app
echo "the window keeps its shape on a bare display and under a window manager"
