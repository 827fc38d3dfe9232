#!/usr/bin/env bash
# Installs the Debian 12 packages that velk needs to build, test and run.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-multimedia-dev libxkbcommon-dev libgl-dev
  libchm-dev fp-utils-3.2.2 zlib1g-dev libpng-dev
  libsndfile1-dev sox
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox x11-utils
  qt6-translations-l10n
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
