#!/usr/bin/env bash
# How long an input method's answer waits in the real program before it is read. The
# scripted engine answers each key a while after its reply to it (KX_IME_ANSWER_AFTER_MS,
# as an engine that looks its answers up asynchronously does); the key is held down
# meanwhile, so no other event of the X server wakes the program. strace notes when the
# program reads each answer off the input method's connection. Prints the delays from the
# engine sending an answer to the program reading it. A measurement, not a test.
#
#   answer_latency.sh KESTRIX SETTINGS_TOOL [ANSWER_AFTER_MS (100)] [ROUNDS (10)]
#
# Runs in namespaces of its own as the end-to-end tests do (root and unshare needed).
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
after=${3:-100}
rounds=${4:-10}
here=$(dirname "$(readlink -f "$0")")

# shellcheck source=../e2e_env.sh
. "$here/../e2e_env.sh"
e2e_enter ime_answer_latency "$@"
e2e_need openbox strace xset
e2e_setup "$settings_tool"
start_window_manager
# shellcheck source=ime_env.sh
. "$here/ime_env.sh"
export KX_IME_ANSWER_AFTER_MS=$after
start_input_method ime_answer_latency
xset r off  # a held key sends nothing more

set_system_lang en_US.UTF-8
start_wizard latency en_US.UTF-8
click "$field_x" "$field_y"
engine_saw focus-in "the field's focus"
strace -f -ttt -e trace=recvmsg,recvfrom,read -s 300 -o "$work/strace.txt" -p "$app_pid" 2>/dev/null &
pids+=($!)
sleep 1  # strace attached

answers() { grep -c . "$ime/log/answers.log" 2>/dev/null || true; }
hold() {  # hold KEY: presses KEY and keeps it down until the engine's answer went out
  local before
  before=$(answers)
  xdotool keydown "$1"
  wait_for 10 bash -c "[ \$(grep -c . '$ime/log/answers.log') -gt $before ]" ||
    fail "no answer to $1"
  sleep 0.2  # the answer travels while the key is still down
  xdotool keyup "$1"
  sleep 0.3
}
for _ in $(seq "$rounds"); do
  hold k       # the pre-edit "k"
  hold Escape  # cancelled
done
sleep 0.5

/usr/bin/python3 - "$ime/log/answers.log" "$work/strace.txt" "$after" <<'EOF'
import re
import sys

answers = [float(line) for line in open(sys.argv[1]) if line.strip()]
reads = []
for line in open(sys.argv[2], errors="replace"):
    m = re.match(r"(?:\d+\s+)?(\d+\.\d+) ", line)
    if m and re.search(r"UpdatePreeditText|HidePreeditText|CommitText", line):
        reads.append(float(m.group(1)))
delays = []
for sent in answers:
    later = [t for t in reads if t >= sent]
    if later:
        delays.append((later[0] - sent) * 1000.0)
if not delays:
    sys.exit("ime_answer_latency: no answer was seen arriving")
delays.sort()
median = delays[len(delays) // 2]
p90 = delays[min(len(delays) - 1, int(len(delays) * 0.9))]
print("ime_answer_latency: %d answers sent %s ms after the key's reply: read after "
      "median %.1f ms, 90%% %.1f ms, max %.1f ms"
      % (len(delays), sys.argv[3], median, p90, delays[-1]))
EOF
kill -TERM "$app_pid"
wait "$app_pid" || true
