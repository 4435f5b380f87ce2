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

# The month dialog offers this month; its invoices carry copy-tax dates in the next one. A refused
# invoice, a captured one, and a certified one that the pending export leaves alone.
copied=$(date -d "$(date +%Y-%m-01) +1 month" +%Y-%m-15)
for row in "00000001|02|1" "00000002|06|0" "00000003|00|1"; do
  IFS='|' read -r fphm jg rzcs <<<"$row"
  sqlite3 "$data" "INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, csrq)
    VALUES ('1100094140', '$fphm', '$taxid', '310101987654321', '$(date +%Y-%m-02) 00:00:00', 100, 13, '0123',
    '$(date +%y%m)00$fphm', '$jg', $rzcs, 0, '$copied 00:00:00');"
done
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
