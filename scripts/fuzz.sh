#!/usr/bin/env bash
# Builds the result-package reader's fuzz target with clang and runs it for a bounded time
# (seconds, 60 unless given) on a copy of the seed corpus. Skipped when clang is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped"
  exit 0
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j3
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
./build-fuzz/fuzz_importreader -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 "$corpus"
