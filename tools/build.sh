#!/usr/bin/env bash
# Configures and builds velk into build/ (program directory: build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
# Under CI (the CI variable set) a warning fails the build.
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CI:+-DVELK_WERROR=ON}
cmake --build build -j "$(nproc)"
