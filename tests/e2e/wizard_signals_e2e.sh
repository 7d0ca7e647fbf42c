#!/usr/bin/env bash
# The real program and the end of the session: SIGTERM, SIGINT and SIGHUP end it with exit
# code 0, while it is idle, while a download runs and while the failure message is open; a
# download cut short starts no installer. In the end-to-end world of e2e_env.sh, with a slow
# download server.
#
#   wizard_signals_e2e.sh KESTRIX SETTINGS_TOOL
#
# Run with a KX_SANITIZE build of the program, it also fails on any sanitizer report (see
# lsan.supp for the third-party leaks that are left out by name). Exit 77 where namespaces
# cannot be made.
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")

# A 3 MB installer at 100 KB/s: half a minute, far longer than any check below.
export E2E_FILE_BYTES=3000000 E2E_LIMIT_RATE=100k
# shellcheck source=e2e_env.sh
. "$(dirname "$(readlink -f "$0")")/e2e_env.sh"
e2e_enter wizard_signals_e2e "$@"
e2e_setup "$settings_tool"
set_system_lang en_US.UTF-8

# ends_with_zero NAME SECONDS: the program has ended within SECONDS with exit code 0.
ends_with_zero() {
  timeout "$2" tail --pid="$app_pid" -f /dev/null || fail "$1: the program did not end"
  local rc=0
  wait "$app_pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "$1: exit code $rc"
  no_sanitizer_report "$1"
}

for signal in TERM HUP; do
  start_wizard "idle-$signal" en_US.UTF-8
  kill -"$signal" "$app_pid"
  ends_with_zero "idle-$signal" 10
  echo "wizard_signals_e2e: SIG$signal while idle: exit 0"
done

for signal in TERM INT; do
  rm -f "$work/tmp/parvelVV.exe"
  : >"$work/opened.txt"
  start_wizard "download-$signal" en_US.UTF-8
  click $field_x $field_y
  xdotool type --delay 30 "$customer"
  click $button_x $button_y
  wait_for 20 bash -c "[ \$(stat -c %s '$work/tmp/parvelVV.exe' 2>/dev/null || echo 0) -gt 50000 ]" ||
    fail "download-$signal: the download did not start"
  kill -"$signal" "$app_pid"
  ends_with_zero "download-$signal" 10
  [ ! -s "$work/opened.txt" ] || fail "download-$signal: the shell was asked: $(cat "$work/opened.txt")"
  size=$(stat -c %s "$work/tmp/parvelVV.exe")
  [ "$size" -lt "$E2E_FILE_BYTES" ] || fail "download-$signal: the transfer ran to its end"
  echo "wizard_signals_e2e: SIG$signal during a download ($size bytes in): stopped, no installer, exit 0"
done
# The failure message open: the box's own loop ends the program too, promptly and with 0.
for signal in TERM INT HUP; do
  start_wizard "box-$signal" en_US.UTF-8
  click $field_x $field_y
  xdotool type --delay 30 "0000-0000"
  click $button_x $button_y
  box=$(timeout 20 xdotool search --sync --onlyvisible --name "^Download failed\$" 2>/dev/null |
    head -n 1) || true
  [ -n "$box" ] || fail "box-$signal: no failure message"
  kill -"$signal" "$app_pid"
  ends_with_zero "box-$signal" 5
  echo "wizard_signals_e2e: SIG$signal with the failure message open: exit 0"
done
echo "wizard_signals_e2e: all checks passed"
