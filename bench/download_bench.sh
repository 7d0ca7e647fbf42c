#!/usr/bin/env bash
# CPU of the whole program while it downloads with the dots moving: the real wizard, in the
# end-to-end world (its own namespaces, nginx on port 80 serving the installer slowly, an
# Xvfb of its own). The program's CPU is read from the scheduler over a 5 s window in the
# middle of a ~10 s download; the run must then end as a good one does (installer started,
# exit code 0).
#   bench/download_bench.sh [KESTRIX [SETTINGS_TOOL [SCREENSHOT]]]
#   (defaults: build/src/wizard/kestrix, build/tests/e2e/e2e_settings, no screenshot)
# Each thread's share and its count of times it was scheduled (a wake-up each) over the
# window follow. KX_BENCH_PERF=FILE records a call-graph profile of the window with perf.
# Two programs run beside it over the same window, on the same display, as yardsticks of
# this machine: a GTK3 dialog of the same kind (zenity's pulsating progress bar, where
# zenity is installed: scripts/install-deps bench) and a bare loop that only wakes 64 times
# a second as the dots' timer does (what waking alone costs here; a virtual machine can
# charge a wake-up far more than real hardware does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kestrix=$(readlink -f "${1:-$root/build/src/wizard/kestrix}")
settings_tool=$(readlink -f "${2:-$root/build/tests/e2e/e2e_settings}")
screenshot=${3:+$(readlink -f "$3")}
for f in "$kestrix" "$settings_tool"; do
  [ -x "$f" ] || { echo "download_bench: build $f first (./test.sh builds both)" >&2; exit 2; }
done

export E2E_FILE_BYTES=3000000 E2E_LIMIT_RATE=300k
# shellcheck source=../tests/e2e/e2e_env.sh
. "$root/tests/e2e/e2e_env.sh"
e2e_enter download_bench "$@"
e2e_setup "$settings_tool"

# The whole process: every thread's CPU time in ns (/proc/PID/schedstat alone is the main
# thread's).
cpu_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{c += $1} END {print c}'; }
# One line per thread: id, name, CPU ns, times scheduled.
threads_of() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(awk '{print $1, $3}' "$t/schedstat")"
  done 2>/dev/null
}

# The yardsticks.
floor_pid=
if command -v "${CXX:-c++}" >/dev/null; then
  cat >"$work/waker.cpp" <<'EOF2'
#include <time.h>
int main() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  for (int i = 0; i < 64 * 120; ++i) {
    t.tv_nsec += 15625000;
    if (t.tv_nsec >= 1000000000) t.tv_nsec -= 1000000000, ++t.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  }
}
EOF2
  if "${CXX:-c++}" -O2 -o "$work/waker" "$work/waker.cpp" 2>/dev/null; then
    "$work/waker" &
    floor_pid=$!
    pids+=("$floor_pid")
  fi
fi
gtk_pid=
if command -v zenity >/dev/null; then
  # It pulses while its input stays open and silent: a pipe this script holds open.
  mkfifo "$work/progress"
  exec 9<>"$work/progress"
  NO_AT_BRIDGE=1 zenity --progress --pulsate --title=Parvel --text=Downloading \
    <"$work/progress" >/dev/null 2>&1 &
  gtk_pid=$!
  pids+=("$gtk_pid")
  wait_for 10 xdotool search --onlyvisible --pid "$gtk_pid" || gtk_pid=
fi

set_system_lang en_US.UTF-8
start_wizard bench en_US.UTF-8
click $field_x $field_y
xdotool type --delay 30 "$customer"
click $button_x $button_y
t_click=$(date +%s%N)
sleep 1
[ -n "$screenshot" ] && import -window "$wid" "$screenshot" 2>/dev/null
threads_of "$app_pid" >"$work/threads0"
c0=$(cpu_of "$app_pid")
g0=$([ -n "$gtk_pid" ] && cpu_of "$gtk_pid" || echo 0)
f0=$([ -n "$floor_pid" ] && cpu_of "$floor_pid" || echo 0)
t0=$(date +%s%N)
if [ -n "${KX_BENCH_PERF:-}" ]; then
  perf record -q ${KX_BENCH_PERF_ARGS:--g} -p "$app_pid" -o "$KX_BENCH_PERF" -- sleep 5 >/dev/null 2>&1 || sleep 5
else
  sleep 5
fi
c1=$(cpu_of "$app_pid")
g1=$([ -n "$gtk_pid" ] && cpu_of "$gtk_pid" || echo 0)
f1=$([ -n "$floor_pid" ] && cpu_of "$floor_pid" || echo 0)
t1=$(date +%s%N)
threads_of "$app_pid" >"$work/threads1"
alive || fail "the download ended before the measurement did"
rc=0
timeout 60 tail --pid="$app_pid" -f /dev/null || fail "the program did not end after the download"
t_end=$(date +%s%N)
wait "$app_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after the download"
opened_has "$work/tmp/parvelVV.exe" || fail "installer not started"
cmp -s "$work/tmp/parvelVV.exe" "$work/www$DOWNLOAD_PATH" || fail "the stored installer differs"
awk -v d=$((c1 - c0)) -v w=$((t1 - t0)) -v total=$((t_end - t_click)) -v bytes="$E2E_FILE_BYTES" \
  'BEGIN {
     printf "download: %d bytes in %.1f s (%.0f KB/s)\n", bytes, total / 1e9, bytes / 1024 / (total / 1e9)
     printf "CPU while downloading with the dots moving: %.2f%% of a core (over %.1f s)\n", 100 * d / w, w / 1e9
   }'
awk -v w=$((t1 - t0)) 'NR == FNR { cpu[$1] = $3; runs[$1] = $4; next }
  ($1 in cpu) {
    printf "  thread %-16s %6.2f%% of a core, scheduled %5.0f times a second\n", $2,
      100 * ($3 - cpu[$1]) / w, ($4 - runs[$1]) / (w / 1e9)
  }' "$work/threads0" "$work/threads1"
[ -n "$gtk_pid" ] && awk -v d=$((g1 - g0)) -v w=$((t1 - t0)) \
  'BEGIN { printf "beside it, a GTK3 pulsating progress bar (zenity): %.2f%% of a core\n", 100 * d / w }'
[ -n "$floor_pid" ] && awk -v d=$((f1 - f0)) -v w=$((t1 - t0)) \
  'BEGIN { printf "beside it, a bare loop waking 64 times a second: %.2f%% of a core\n", 100 * d / w }'
[ -n "$screenshot" ] && echo "screenshot during the download: $screenshot"
exit 0
