#!/usr/bin/env bash
# Installs what is missing, builds, and starts the standalone instrument.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
build="${KORVELLE_BUILD_DIR:-$root/build}"
app="$build/Korvelle_artefacts/Release/Standalone/Korvelle"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "korvelle: no display found (DISPLAY is not set), so the standalone window cannot open." >&2
  echo "korvelle: the program is built at $app; run it from a desktop session." >&2
  exit 1
fi
exec "$app" "$@"
