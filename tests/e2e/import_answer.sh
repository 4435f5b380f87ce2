#!/usr/bin/env bash
# A month's round trip through the real program in a virtual X display: exports the pending
# invoices as a plain package (as export_month.sh does), writes the authority's answer to it as a
# package whose document names its document type and carries the DTD beside it, imports that answer
# through the import window, confirms the refused invoice's row, and checks the classes the query
# window lists.
#   import_answer.sh <program folder>
set -euo pipefail
app_dir=$1
source "$(dirname "$0")/common.sh"
e2e_prepare 2000-01-01 f_out_type 1

e2e_seed_month
out="$work/out"
mkdir "$out"

staged() { [ "$(sqlite3 "$data" 'SELECT count(*) FROM dkdatain')" = "$1" ]; }

# A button of the tool panel at the main window's left edge, counted from 0: 40 pixels high below
# the panel's margin, as open_query.sh finds the third.
tool_button() {
  local main
  main=$(xdotool search --onlyvisible --name '泓岱' | tail -n 1)
  xdotool mousemove --window "$main" 48 $((121 + ($1 - 2) * 46)) click 1
  sleep 1
}

e2e_start_and_sign_in
sleep 1
activate_main

e2e_export_month "$out"
exported=$(ls "$out"/RZ00100${taxid}*.zip)

# The authority's answer: the refused invoice fails again, the captured one passes.
answer="$out/RZ00101${taxid}$(date +%Y%m%d%H%M%S).zip"
python3 - "$exported" "$answer" "$taxid" <<'PY'
import re, sys, zipfile
exported, answer, taxid = sys.argv[1:]
with zipfile.ZipFile(exported) as z:
    sent = z.read(z.namelist()[0]).decode('gbk')
rows = []
for row in re.findall(r'<row id="\d+">(.*?)</row>', sent):
    value = dict(re.findall(r'<(\w+)>([^<]*)</\1>', row))
    jg = '02' if value['hm'] == '00000001' else '00'
    rows.append(''.join(f'<{n}>{value[n]}</{n}>' for n in ('dm', 'hm', 'gf', 'xf', 'kr', 'je', 'se', 'mw', 'sy'))
                + f'<jg>{jg}</jg><rq>20261215</rq>')
document = ('<?xml version="1.0" encoding="GBK"?>\n<!DOCTYPE body SYSTEM "RZ00101.dtd">\n<body><head>'
            f'<code>RZ00101</code><title>认证结果</title><nsr>{taxid}</nsr><a/><b/><c/><rows>{len(rows)}</rows>'
            '</head><data>' + ''.join(f'<row id="{i + 1}">{r}</row>' for i, r in enumerate(rows)) + '</data></body>\n')
name = answer.rsplit('/', 1)[1][:-4] + '.xml'
with zipfile.ZipFile(answer, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(name, document.encode('gbk'))
    z.writestr('RZ00101.dtd', '<!ELEMENT body (head, data)>\n')
PY

# The import window, its import button and the file dialog.
activate_main
tool_button 3
wait_for "the import window" shown '-->数据导入'
xdotool key alt+f
wait_for "the file dialog" shown '请选择一个文件'
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "$answer"
xdotool key Return
wait_for "the import's log row" logged '导入文件%'
wait_for "the summary" shown '^数据导入$'
sleep 0.5
xdotool key Return
wait_for "the refused invoice's row to wait" staged 1

# The refused invoice's row, confirmed as it stands: the window asks first.
activate_main
xdotool key alt+o
wait_for "the question on the unchanged row" shown '^数据导入$'
sleep 0.5
xdotool key Return
wait_for "the confirmed row to leave the staging table" staged 0
wait_for "the confirmation's message" shown '^数据校验$'
sleep 0.5
xdotool key Return

# The classes the query window lists for the three invoices.
activate_main
tool_button 2
wait_for "the query window" shown '-->(数据查询|查询统计)'
classes=$(sqlite3 "$data" "SELECT group_concat(fphm || ':' || mc || ':' || rzcs || ':' || ybs, ' ')
  FROM (SELECT fphm, mc, rzcs, ybs FROM dktemp LEFT JOIN jgmc ON jgmc.id = dktemp.jg ORDER BY fphm)")
[ "$classes" = "00000001:认证未通过:3:0 00000002:认证通过:0:0 00000003:认证通过:1:0" ] || {
  echo "classes: $classes" >&2
  exit 1
}
kill -0 "$pid" || { echo "the program ended" >&2; exit 1; }
echo "imported $(basename "$answer")"

e2e_stop
