#!/usr/bin/env bash
# Exports a small month from the real program in a virtual X display: signs in, opens the query
# window, presses its export button, takes this month in the month dialog, exports the pending
# invoices as a plain ZIP package into a folder typed into the folder dialog, and checks the
# package and the marks.
#   export_month.sh <program folder>
set -euo pipefail
app_dir=$1
source "$(dirname "$0")/common.sh"
e2e_prepare 2000-01-01 f_out_type 1

e2e_seed_month
out="$work/out"
mkdir "$out"

e2e_start_and_sign_in
sleep 1
activate_main

e2e_export_month "$out"

package=$(ls "$out"/RZ00100${taxid}*.zip)
entries=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$package")
[ "$entries" = "$(basename "$package" .zip).xml" ] || { echo "package holds: $entries" >&2; exit 1; }
rows=$(python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.read(z.namelist()[0]).count(b"<row "))' "$package")
[ "$rows" = 2 ] || { echo "package has $rows rows" >&2; exit 1; }
marks=$(sqlite3 "$data" "SELECT group_concat(fphm || ':' || rzcs || ':' || ybs, ' ') FROM (SELECT * FROM dktemp ORDER BY fphm)")
[ "$marks" = "00000001:2:1 00000002:0:1 00000003:1:0" ] || { echo "marks: $marks" >&2; exit 1; }
echo "exported $(basename "$package")"

e2e_stop
