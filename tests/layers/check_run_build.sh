#!/usr/bin/env bash
# Fails when the build step of scripts/run.sh builds more than the program and its program folder
# (anything of the tests, benchmarks or fuzz targets), or leaves out a file the full build puts into
# the program folder. Reads the targets from run.sh's line "./scripts/build.sh <targets>" and asks
# ninja what building them runs; nothing is built.
set -euo pipefail
usage="usage: check_run_build.sh <source folder> <build folder> <ninja>"
src=${1:?$usage}
build=${2:?$usage}
ninja=${3:?$usage}

steps=$(grep -E '^[[:space:]]*\./scripts/build\.sh([[:space:]]|$)' "$src/scripts/run.sh" || true)
if [ "$(grep -c . <<<"$steps")" -ne 1 ]; then
  echo "scripts/run.sh must build with exactly one line \"./scripts/build.sh <targets>\"; found:"
  echo "$steps"
  exit 1
fi
read -r -a words <<<"$steps"
targets=("${words[@]:1}")
if [ ${#targets[@]} -eq 0 ]; then
  echo "scripts/run.sh builds everything, tests and benchmarks included"
  exit 1
fi

commands=$("$ninja" -C "$build" -t commands "${targets[@]}")
# Paths in ninja's commands are relative to the build folder, or absolute.
extra=$(grep -E "(^|[ =])(tests|bench|fuzz)/|$build/(tests|bench|fuzz)/" <<<"$commands" || true)
if [ -n "$extra" ]; then
  echo "scripts/run.sh (targets: ${targets[*]}) builds tests, benchmarks or fuzz targets:"
  cut -c1-200 <<<"$extra" | head -20
  exit 1
fi

# Everything the full build puts into the program folder is made by run.sh's build too (a folder of
# generated files counts by its name).
missing=()
while IFS= read -r output; do
  folder=$(dirname "$output")
  if ! grep -qF "$output" <<<"$commands" && { [ "$folder" = app ] || ! grep -qE "$folder( |\$)" <<<"$commands"; }; then
    missing+=("$output")
  fi
done < <("$ninja" -C "$build" -t targets all | cut -d: -f1 | grep '^app/')
if [ ${#missing[@]} -gt 0 ]; then
  echo "scripts/run.sh (targets: ${targets[*]}) does not build these files of the program folder:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "scripts/run.sh builds ${targets[*]}: the program folder and nothing of the tests or benchmarks"
