#!/usr/bin/env bash
# Builds everything and runs the whole test suite headlessly.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 900 -j"$(nproc)" "$@"
