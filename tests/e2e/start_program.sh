#!/usr/bin/env bash
# Starts the real program in a virtual X display on a copy of the program folder, signs in as the
# built-in operator, checks that the main window is reached (sign-in logged), then exits it.
#   start_program.sh <program folder>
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
cp "$work/mfcbuild.dll" "$work/data/$taxid.dat"
cp "$work/mfcbuildb.dll" "$work/data/${taxid}b.dat"
sqlite3 "$work/Mfcqv.dll" "INSERT INTO qvsys (nsdjh, qymc, f_scan_type, f_cs_date, f_back, f_back_date, f_begin, f_fpdm,
  f_scan_para, f_threshold, f_Brightness, f_Contrast) VALUES ('$taxid', '端到端测试企业', '1', '01', '30',
  '2000-01-01 00:00:00', '1', 0, '1', 128, 0, 0); UPDATE pass SET f_pos = '$taxid';"
printf '[loginuser]\nuser=admin\n' > "$work/set.ini"

rizi() { sqlite3 "$work/data/${taxid}b.dat" "SELECT count(*) FROM rizi WHERE context = '登录系统'"; }

export QT_QPA_PLATFORM=xcb
"$work/fpcj" &
pid=$!

# The login window has the application title; the operator code comes from set.ini and the
# password edit has the focus.
login=$(timeout 30 xdotool search --sync --onlyvisible --name '泓岱增值税专用发票抵扣联信息企业采集方式系统' | tail -n 1)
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
kill -0 "$pid" || { echo "the program ended after the sign-in" >&2; exit 1; }
echo "main window reached"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
