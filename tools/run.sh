#!/usr/bin/env bash
# Builds velk and starts it on its start example. Extra arguments go to velk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec build/bin/velk "$@"
