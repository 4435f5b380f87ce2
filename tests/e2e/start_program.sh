#!/usr/bin/env bash
# Starts the real program in a virtual X display on a copy of the program folder, signs in as the
# built-in operator, checks that the main window is reached (sign-in logged), then exits it.
#   start_program.sh <program folder>
set -euo pipefail
app_dir=$1
source "$(dirname "$0")/common.sh"
e2e_prepare
e2e_start_and_sign_in
kill -0 "$pid" || { echo "the program ended after the sign-in" >&2; exit 1; }
echo "main window reached"

e2e_stop
