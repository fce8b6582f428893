#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
build="${KORVELLE_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --timeout 600 "$@"
