#!/usr/bin/env bash
# Starts the real program in a virtual X display on a copy of the program folder with two stored
# invoices, signs in as the built-in operator, presses the main window's 查询统计 button and checks
# that the query window has opened (the main window's caption names it), then exits the program.
#   open_query.sh <program folder>
set -euo pipefail
app_dir=$1
source "$(dirname "$0")/common.sh"
today=$(date +%Y-%m-%d)
# Backed up today, so no reminder stands in front of the main window.
e2e_prepare "$today"
sqlite3 "$data" "INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, rzrq, xfdjh, jhjje, jhjse, sl, ybs)
  VALUES ('1100261130', '00000001', '2612000101A01010', '06', '2026-11-20 00:00:00', '$today 00:00:00',
  '110101123456788', 100, 10, 10, 0), ('1100261130', '00000002', '2612000102A01010', '00', '2026-11-20 00:00:00',
  '$today 00:00:00', '110101123456788', 200, 20, 10, 0);"

e2e_start_and_sign_in

main=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | tail -n 1)
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 1
# 查询统计 is the third button of the tool panel at the main window's left edge: 40 pixels high,
# below the panel's margin of 8 and two buttons with their spacing.
xdotool mousemove --window "$main" 48 121 click 1

opened=
for _ in $(seq 1 20); do
  if xdotool search --onlyvisible --name -- '-->(数据查询|查询统计)' >/dev/null 2>&1; then
    opened=1
    break
  fi
  sleep 0.5
done
if [ -z "$opened" ]; then
  echo "the query window did not open from the main window's button" >&2
  exit 1
fi
kill -0 "$pid" || { echo "the program ended after opening the query window" >&2; exit 1; }
echo "query window opened"

e2e_stop
