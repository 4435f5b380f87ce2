#!/usr/bin/env bash
# Starts the real program in a virtual X display on a copy of the program folder with two stored
# invoices, signs in as the built-in operator, presses the main window's 查询统计 button and checks
# that the query window has opened (the main window's caption names it), then exits the program.
#   open_query.sh <program folder>
set -euo pipefail
app_dir=$1
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$app_dir"/. "$work"/
rm -rf "$work"/data/* "$work/set.ini" "$work/registry.ini" "$work/program.lock"
taxid=110101123456789
today=$(date +%Y-%m-%d)
cp "$work/mfcbuild.dll" "$work/data/$taxid.dat"
cp "$work/mfcbuildb.dll" "$work/data/${taxid}b.dat"
# Backed up today, so no reminder stands in front of the main window.
sqlite3 "$work/Mfcqv.dll" "INSERT INTO qvsys (nsdjh, qymc, f_scan_type, f_cs_date, f_back, f_back_date, f_begin, f_fpdm,
  f_scan_para, f_threshold, f_Brightness, f_Contrast) VALUES ('$taxid', '端到端测试企业', '1', '01', '30',
  '$today 00:00:00', '1', 0, '1', 128, 0, 0); UPDATE pass SET f_pos = '$taxid';"
sqlite3 "$work/data/$taxid.dat" "INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, rzrq, xfdjh, jhjje, jhjse, sl, ybs)
  VALUES ('1100261130', '00000001', '2612000101A01010', '06', '2026-11-20 00:00:00', '$today 00:00:00',
  '110101123456788', 100, 10, 10, 0), ('1100261130', '00000002', '2612000102A01010', '00', '2026-11-20 00:00:00',
  '$today 00:00:00', '110101123456788', 200, 20, 10, 0);"
printf '[loginuser]\nuser=admin\n' > "$work/set.ini"

title='泓岱增值税专用发票抵扣联信息企业采集方式系统'
rizi() { sqlite3 "$work/data/${taxid}b.dat" "SELECT count(*) FROM rizi WHERE context = '登录系统'"; }

export QT_QPA_PLATFORM=xcb
"$work/fpcj" &
pid=$!

login=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | tail -n 1)
sleep 1
xdotool windowactivate --sync "$login" 2>/dev/null || true
xdotool type --delay 50 '804917'
xdotool key Return

for _ in $(seq 1 60); do
  [ "$(rizi)" = 1 ] && break
  sleep 0.5
done
if [ "$(rizi)" != 1 ]; then
  echo "the sign-in did not reach the main window" >&2
  exit 1
fi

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

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
