#!/usr/bin/env bash
# How long the failure message takes to reach the screen: the real wizard in the
# end-to-end world (its own namespaces, nginx refusing a wrong customer number, an Xvfb of
# its own under openbox). The program reports (KX_LAUNCH_NS set) the time from the box
# being asked for, right after the download's outcome, to the box's first frame in its
# mapped window. Ten failed attempts; prints each figure, the median and the worst.
#   bench/message_box_bench.sh [KESTRIX [SETTINGS_TOOL]]
#   (defaults: build/src/wizard/kestrix, build/tests/e2e/e2e_settings)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kestrix=$(readlink -f "${1:-$root/build/src/wizard/kestrix}")
settings_tool=$(readlink -f "${2:-$root/build/tests/e2e/e2e_settings}")
for f in "$kestrix" "$settings_tool"; do
  [ -x "$f" ] || { echo "message_box_bench: build $f first (./test.sh builds both)" >&2; exit 2; }
done

# shellcheck source=../tests/e2e/e2e_env.sh
. "$root/tests/e2e/e2e_env.sh"
e2e_enter message_box_bench "$@"
e2e_setup "$settings_tool"
start_window_manager

set_system_lang en_US.UTF-8
export KX_LAUNCH_NS=0  # any value: the program reports its frames
start_wizard bench en_US.UTF-8
click $field_x $field_y
xdotool type --delay 30 "0000-0000"
figures=()
for i in $(seq 1 10); do
  click $button_x $button_y
  box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Download failed$" | head -n 1) ||
    fail "no message box"
  wait_for 10 bash -c "[ \$(grep -c 'message box presented' '$work/app-bench.log') -ge $i ]" ||
    fail "the program reported no presented box"
  figures+=("$(grep 'message box presented' "$work/app-bench.log" | tail -n 1 | awk '{print $5}')")
  xdotool key Return
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Download failed$'" ||
    fail "the box stays"
done
printf '%s\n' "${figures[@]}" | sort -n >"$work/figures"
echo "message_box_bench: outcome to box on screen, ms: $(tr '\n' ' ' <"$work/figures")"
echo "message_box_bench: median $(sed -n 5p "$work/figures") ms, worst $(tail -n 1 "$work/figures") ms"
