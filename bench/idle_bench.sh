#!/usr/bin/env bash
# CPU while idle, side by side in one run: the wizard and a GTK3 dialog of the same kind
# (zenity's entry dialog) on one private Xvfb under a window manager, both left alone and
# measured over the same 20 s from the scheduler's own count: once 5 s after the GTK dialog
# took the focus, once 5 s after the wizard did. Targets: the wizard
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

"${isolate[@]}" "$kestrix" >/dev/null 2>&1 &
kx=$!
pids+=("$kx")
zenity --entry --title=Parvel --text="Customer ID:" >/dev/null 2>&1 &
gtk=$!
pids+=("$gtk")
kx_win=$(xdotool search --sync --onlyvisible --pid "$kx" | head -n1)
gtk_win=$(xdotool search --sync --onlyvisible --pid "$gtk" | head -n1)

cpu_of() { awk '{print $1}' "/proc/$1/schedstat"; }
seconds=20
# One window of `seconds`, both programs measured over the same time.
measure() {  # label
  local k0 g0 t0 k1 g1 t1
  k0=$(cpu_of "$kx")
  g0=$(cpu_of "$gtk")
  t0=$(date +%s%N)
  sleep $seconds
  k1=$(cpu_of "$kx")
  g1=$(cpu_of "$gtk")
  t1=$(date +%s%N)
  awk -v k=$((k1 - k0)) -v g=$((g1 - g0)) -v w=$((t1 - t0)) -v label="$1" 'BEGIN {
    kp = 100 * k / w; gp = 100 * g / w
    printf "%s, over %.1f s:\n", label, w / 1e9
    printf "  GTK3 entry dialog (zenity): %.4f%% of a core\n", gp
    printf "  kestrix:                    %.4f%% of a core (%.1fx the GTK dialog)\n", kp, (gp > 0 ? kp / gp : 0)
  }'
}

# With a window manager each window gets the focus in turn (a focused text field blinks
# its caret); without one, neither window has the focus.
if [ -n "$wm" ]; then
  xdotool windowactivate --sync "$gtk_win" >/dev/null 2>&1 || true
  sleep 5
  measure "idle, 5 s after the GTK dialog took the focus"
  xdotool windowactivate --sync "$kx_win" >/dev/null 2>&1 || true
  sleep 5
  measure "idle, 5 s after kestrix took the focus"
else
  sleep 5
  measure "idle, 5 s after start, neither focused (no window manager)"
fi
