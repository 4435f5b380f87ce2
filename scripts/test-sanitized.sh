#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and runs
# the whole test suite there; any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Qt and fontconfig keep caches for the life of the process; leak reports at exit would be theirs.
# libxkbcommon-x11 (the real program's start under X) hands strndup a buffer without its terminating
# zero, which is allowed when the length is right; the interceptor would report it as ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:intercept_strndup=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON >/dev/null
# BUILD_JOBS, when set, limits the build's parallel jobs.
cmake --build build-sanitize ${BUILD_JOBS:+-j "$BUILD_JOBS"}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-sanitize --output-on-failure --timeout 900 -j"$(nproc)" "$@"
