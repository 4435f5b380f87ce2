#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/ (program folder: build/app/): the
# CMake targets named as arguments, or everything (tests and benchmarks included) when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build build ${1+--target "$@"}
