#!/usr/bin/env bash
# Installs what is missing, builds, and starts the standalone instrument.
# Without a display it renders the instrument's first pattern to files instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
build="${KORVELLE_BUILD_DIR:-$root/build}"
app="$build/Korvelle_artefacts/Release/Standalone/Korvelle"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out="$build/renders"
  echo "korvelle: no display found (DISPLAY is not set), so the standalone window cannot open."
  echo "korvelle: rendering the first pattern as a seamless WAV loop and a MIDI file instead."
  "$build/tools/korvelle-render" --out "$out"
  echo "korvelle: the files are in $out"
  echo "korvelle: the standalone program is at $app; run it from a desktop session."
  echo "korvelle: more patterns from a terminal: $build/tools/korvelle-render --help"
  exit 0
fi
exec "$app" "$@"
