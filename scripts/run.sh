#!/usr/bin/env bash
# Builds the program and its program folder only (no tests, no benchmarks) and starts the program
# with that folder as its working folder, so its file dialogs open there. The build step stays one
# line "./scripts/build.sh <targets>": the suite reads it to check what it builds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh program
cd build/app
exec ./fpcj "$@"
