#!/usr/bin/env bash
# Builds the result-package reader's two fuzz targets with clang and runs them one after the other
# for a bounded total time (seconds, 60 unless given; half each) on copies of their seed corpora:
# the whole package, and the document alone. Skipped when clang is not installed.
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
each=$(((seconds + 1) / 2))
for pair in fuzz_importreader:corpus fuzz_importdocument:corpus-document; do
  target=${pair%%:*}
  mkdir "$corpus/$target"
  cp "fuzz/${pair#*:}"/* "$corpus/$target"/
  ./build-fuzz/"$target" -max_total_time="$each" -rss_limit_mb=2048 -malloc_limit_mb=512 "$corpus/$target"
done
