#!/usr/bin/env bash
# Starts the real program in a virtual X display on a copy of the program folder with 26 stored
# invoices, signs in, opens the print preview with the main window's print button and prepares the
# deduction-copy list; fails when the preview does not open, the program ends or an error box shows.
#   print_preview.sh <program folder>
set -euo pipefail
app_dir=$1
source "$(dirname "$0")/common.sh"
e2e_prepare
sqlite3 "$data" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 26)
  INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl)
  SELECT '1100261130', printf('%08d', i), printf('2611%06dA01010', i), '06', '2026-11-02 00:00:00',
  '110101123456788', 100, 17, 17 FROM n;"

e2e_start_and_sign_in
sleep 1

# The tool panel's print button, then the preview's 打印抵扣联报表 (the main window's client
# coordinates of the two buttons in their forms' layouts).
main=$(xdotool search --onlyvisible --name "^$title\$" | tail -n 1)
# A loaded machine may not have drawn the tool panel yet: press again until the preview opens.
opened=
for _ in 1 2 3 4 5; do
  xdotool mousemove --window "$main" 48 350 click 1
  if timeout 10 xdotool search --sync --onlyvisible --name -- '-->打印' >/dev/null; then opened=1; break; fi
done
[ -n "$opened" ] || { echo "the print button did not open the print preview" >&2; exit 1; }
echo "print preview opened"
xdotool mousemove --window "$main" 452 54 click 1
sleep 3
kill -0 "$pid" || { echo "the program ended while preparing the report" >&2; exit 1; }
if xdotool search --onlyvisible --name '^打印预览$' >/dev/null 2>&1; then
  echo "preparing the report showed an error" >&2
  exit 1
fi
echo "deduction-copy list prepared"

e2e_stop
