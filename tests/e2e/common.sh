# The steps every end-to-end test shares: a copy of the program folder with one enterprise, the real
# program started in the virtual display, the built-in operator signed in, and the program ended.
# Sourced after app_dir is set; sets work, taxid, data and title, and removes the copy at exit.
title='泓岱增值税专用发票抵扣联信息企业采集方式系统'
taxid=110101123456789
work=$(mktemp -d)
data="$work/data/$taxid.dat"
pid=
e2e_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# e2e_prepare [last backup date] [further qvsys column] [its value]: the folder copy with the enterprise's
# files and its settings row; the sign-in offers the built-in operator.
e2e_prepare() {
  local backed_up=${1:-2000-01-01} column=${2:-} value=${3:-}
  cp -r "$app_dir"/. "$work"/
  rm -rf "$work"/data/* "$work/set.ini" "$work/registry.ini" "$work/program.lock"
  cp "$work/mfcbuild.dll" "$data"
  cp "$work/mfcbuildb.dll" "$work/data/${taxid}b.dat"
  sqlite3 "$work/Mfcqv.dll" "INSERT INTO qvsys (nsdjh, qymc, f_scan_type, f_cs_date, f_back, f_back_date, f_begin,
    f_fpdm, f_scan_para, f_threshold, f_Brightness, f_Contrast${column:+, $column}) VALUES ('$taxid', '端到端测试企业',
    '1', '01', '30', '$backed_up 00:00:00', '1', 0, '1', 128, 0, 0${column:+, '$value'});
    UPDATE pass SET f_pos = '$taxid';"
  printf '[loginuser]\nuser=admin\n' > "$work/set.ini"
}

# A month waiting for export: a refused invoice and a captured one, which the pending export takes,
# and a certified one it leaves alone; their copy-tax dates lie in the next month, so the month
# dialog's offer of this month selects them.
e2e_seed_month() {
  local copied
  copied=$(date -d "$(date +%Y-%m-01) +1 month" +%Y-%m-15)
  for row in "00000001|02|1" "00000002|06|0" "00000003|00|1"; do
    IFS='|' read -r fphm jg rzcs <<<"$row"
    sqlite3 "$data" "INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, sl, mw, sy, jg, rzcs, ybs, csrq)
      VALUES ('1100094140', '$fphm', '$taxid', '110101123456788', '$(date +%Y-%m-02) 00:00:00', 100, 13, 13,
      '$(printf '0%.0s' $(seq 1 84))', '$(date +%y%m)00$fphm', '$jg', $rzcs, 0, '$copied 00:00:00');"
  done
}

# The log rows whose context is like the pattern.
e2e_logged() { sqlite3 "$work/data/${taxid}b.dat" "SELECT count(*) FROM rizi WHERE context LIKE '$1'"; }

# Starts the program and signs in with the initial password; the test fails when the main window is
# not reached within 30 s.
e2e_start_and_sign_in() {
  export QT_QPA_PLATFORM=xcb
  "$work/fpcj" &
  pid=$!
  local login
  login=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | tail -n 1)
  sleep 1
  xdotool windowactivate --sync "$login" 2>/dev/null || true
  xdotool type --delay 50 '804917'
  xdotool key Return
  for _ in $(seq 1 60); do
    [ "$(e2e_logged '登录系统')" = 1 ] && return 0
    sleep 0.5
  done
  echo "the sign-in did not reach the main window" >&2
  exit 1
}

e2e_stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# wait_for <what> <command...>: up to 30 s for the command to succeed, else the test fails naming what.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 60); do
    "$@" && return 0
    sleep 0.5
  done
  echo "timed out waiting for $what" >&2
  exit 1
}
logged() { [ "$(e2e_logged "$1")" = 1 ]; }
shown() { xdotool search --onlyvisible --name -- "$1" >/dev/null 2>&1; }

# Without a window manager nothing gives the main window the keyboard back when a dialog closes.
activate_main() {
  local main
  main=$(xdotool search --onlyvisible --name '泓岱' | tail -n 1)
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main" || true
  sleep 0.5
}

# From the main window just signed in: the query window's export button, this month in the month
# dialog, and the pending invoices as a plain ZIP package into the folder $1, typed into the folder
# dialog. Returns once the export's log row is written and its message answered.
e2e_export_month() {
  # The tool panel takes the focus first: the query button is its third.
  xdotool key Tab Tab space
  sleep 1
  # The query window's export button: "修改(&E)" and "导出(&E)" share their letter, so the second
  # press reaches the export button and space presses it.
  xdotool key ${QUERY_EXPORT_KEYS:-alt+e alt+e space}
  wait_for "the month dialog" shown '导出月份选择'
  xdotool key Return
  sleep 1
  activate_main
  # The export window: its pending-invoices button, then the plain package in the format dialog.
  xdotool key alt+o
  wait_for "the format dialog" shown '选择格式'
  xdotool key Right alt+o
  wait_for "the folder dialog" shown '请选择一个目录'
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for "the export's log row" logged '导出文件%'
  sleep 0.5
  xdotool key Return
}
