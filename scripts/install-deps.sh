#!/usr/bin/env bash
# Installs the Debian packages Korvelle needs to build and test, or those
# named as arguments. Safe to run again: packages already present are skipped,
# and the package lists are only refreshed when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config patch
  juce-modules-source
  libgtest-dev googletest libbenchmark-dev libhwy-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  xvfb xauth fonts-dejavu-core x11-apps x11-utils xdotool netpbm
  python3-mido lilv-utils desktop-file-utils
  openbox
)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
