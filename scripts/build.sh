#!/usr/bin/env bash
# Installs what is missing and builds everything (plug-in, standalone, tests,
# benchmarks) into build/. Incremental: a second run only rebuilds what changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${KORVELLE_BUILD_DIR:-$root/build}"
# Configured every time (quick when nothing changed), so a changed option
# reaches a build folder made before it.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"
