#!/usr/bin/env bash
# Installs the LV2 host library and the Debian plug-ins the peer benchmark
# compares the instrument with (only what is missing). Not part of the build
# or the tests: only this benchmark needs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/scripts/install-deps.sh" \
  liblilv-dev lv2-dev pkg-config \
  dpf-plugins-lv2 mda-lv2 synthv1-lv2 avldrums.lv2 so-synth-lv2
