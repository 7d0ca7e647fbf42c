#!/usr/bin/env bash
# CPU while idle, side by side in one run: the wizard and a GTK3 dialog of the same kind
# (zenity's entry dialog) on one private Xvfb under a window manager, both left alone and
# measured over the same 20 s from the scheduler's own count (all threads): once 5 s after
# the GTK dialog took the focus, once 5 s after the wizard did. Targets: the wizard
# under 0.1 % of a core and at most twice the GTK dialog's.
#   bench/idle_bench.sh [KESTRIX]   (default: build/src/wizard/kestrix; needs zenity,
#   which scripts/install-deps bench installs)
set -euo pipefail
cd "$(dirname "$0")/.."
kestrix=${1:-build/src/wizard/kestrix}
[ -x "$kestrix" ] || { echo "idle_bench: build $kestrix first" >&2; exit 2; }
command -v zenity >/dev/null || { echo "idle_bench: zenity is missing (scripts/install-deps bench)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
until [ -s "$work/display" ]; do
  kill -0 "${pids[0]}" 2>/dev/null || { echo "idle_bench: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
# Neither program may reach the network: the wizard runs in a network namespace of its own
# where it can (it only looks its host up once the button is pressed).
isolate=()
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then isolate=(unshare --net); fi
# No accessibility bus on either side: both would talk to it alike.
export NO_AT_BRIDGE=1

wm=
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  wm=openbox
  sleep 1
fi

"${isolate[@]}" "$kestrix" >"$work/kestrix.log" 2>&1 &
kx=$!
pids+=("$kx")
zenity --entry --title=Parvel --text="Customer ID:" >/dev/null 2>&1 &
gtk=$!
pids+=("$gtk")
window_of() {  # PID NAME
  local w
  w=$(timeout 60 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1) || true
  if [ -z "$w" ]; then
    echo "idle_bench: $2 showed no window" >&2
    [ "$2" = kestrix ] && cat "$work/kestrix.log" >&2
    exit 1
  fi
  echo "$w"
}
kx_win=$(window_of "$kx" kestrix)
gtk_win=$(window_of "$gtk" zenity)

# The whole process: every thread's CPU time (ns) and times scheduled (a wake-up each),
# summed (/proc/PID/schedstat alone is the main thread's).
cpu_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{c += $1; n += $3} END {print c, n}'; }
seconds=20
# One window of `seconds`, both programs measured over the same time; the figures go on to
# $work/figures as: key kestrix-% gtk-%.
measure() {  # key label
  local k0 g0 t0 k1 g1 t1
  k0=$(cpu_of "$kx")
  g0=$(cpu_of "$gtk")
  t0=$(date +%s%N)
  sleep $seconds
  k1=$(cpu_of "$kx")
  g1=$(cpu_of "$gtk")
  t1=$(date +%s%N)
  awk -v k0="$k0" -v k1="$k1" -v g0="$g0" -v g1="$g1" -v w=$((t1 - t0)) -v key="$1" -v label="$2" \
    -v out="$work/figures" 'BEGIN {
    split(k0, a, " "); split(k1, b, " "); split(g0, c, " "); split(g1, d, " ")
    kp = 100 * (b[1] - a[1]) / w; gp = 100 * (d[1] - c[1]) / w
    kw = (b[2] - a[2]) / (w / 1e9); gw = (d[2] - c[2]) / (w / 1e9)
    printf "%s, over %.1f s:\n", label, w / 1e9
    printf "  GTK3 entry dialog (zenity): %.4f%% of a core, %5.1f wake-ups a second\n", gp, gw
    printf "  kestrix:                    %.4f%% of a core, %5.1f wake-ups a second\n", kp, kw
    printf "%s %.4f %.4f\n", key, kp, gp >> out
  }'
}

# With a window manager each window gets the focus in turn (a focused text field blinks
# its caret); without one, neither window has the focus.
if [ -n "$wm" ]; then
  xdotool windowactivate --sync "$gtk_win" >/dev/null 2>&1 || true
  sleep 5
  measure gtk-focused "idle, 5 s after the GTK dialog took the focus"
  xdotool windowactivate --sync "$kx_win" >/dev/null 2>&1 || true
  sleep 5
  measure kestrix-focused "idle, 5 s after kestrix took the focus"
  # Each program with the focus against the other with it, and both without it.
  awk '{ k[$1] = $2; g[$1] = $3 }
    function ratio(a, b) {
      if (b > 0) return sprintf("%.2fx the GTK dialog", a / b)
      return a > 0 ? "more than the GTK dialog (0)" : "0, as the GTK dialog"
    }
    END {
      printf "each with the focus (its caret blinks for the first 5 s of the 20):\n"
      printf "  GTK3 %.4f%%, kestrix %.4f%% of a core: %s\n",
        g["gtk-focused"], k["kestrix-focused"], ratio(k["kestrix-focused"], g["gtk-focused"])
      printf "each without the focus:\n"
      printf "  GTK3 %.4f%%, kestrix %.4f%% of a core: %s\n",
        g["kestrix-focused"], k["gtk-focused"], ratio(k["gtk-focused"], g["kestrix-focused"])
    }' "$work/figures"
else
  sleep 5
  measure none "idle, 5 s after start, neither focused (no window manager)"
fi
