#!/usr/bin/env bash
# The real program on a Wayland-only session: weston with no X display for the program;
# and where the window cannot be presented, a message and exit code 1.
# Weston's own headless back end offers no seat, and SDL's Wayland driver cannot start
# without one; so weston runs as a window on an Xvfb of its own (its x11 back end, which
# gives it a keyboard and a pointer), and the program sees only WAYLAND_DISPLAY. The
# window must be presented: weston's screenshot shows the wizard's blue header band.
#
#   desktop_wayland.sh KESTRIX ARTIFACT_DIR
#
# Exit 77 (skipped) where the compositor cannot start or no network namespace can be made
# (the program must not reach the network).
set -uo pipefail

kestrix=$(readlink -f "$1")
artifacts=$(readlink -f "${2:-.}")
mkdir -p "$artifacts"

if [ "${KX_WAYLAND_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
    echo "desktop_wayland: skipped: needs root and unshare for a network namespace"
    exit 77
  fi
  KX_WAYLAND_INSIDE=1 exec unshare --net "$(readlink -f "$0")" "$@"
fi
for tool in weston weston-screenshooter Xvfb convert; do
  command -v "$tool" >/dev/null || { echo "desktop_wayland: $tool is missing"; exit 1; }
done

work=$(mktemp -d /tmp/kestrix-wayland.XXXXXX)
chmod 700 "$work"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "desktop_wayland: FAILED: $*" >&2
  for f in "$work"/weston.log "$work"/app.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; } >&2
  done
  exit 1
}
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

export XDG_RUNTIME_DIR="$work"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
# --debug lets the screenshooter client take the picture.
DISPLAY=":$(head -n1 "$work/display")" weston --backend=x11-backend.so --use-pixman \
  --width=1024 --height=768 --idle-time=0 --socket=kx-wayland --debug --no-config \
  >"$work/weston.log" 2>&1 &
pids+=($!)
unset DISPLAY
if ! wait_for 15 test -S "$work/kx-wayland"; then
  echo "desktop_wayland: skipped: weston cannot start here"
  tail -n 5 "$work/weston.log"
  exit 77
fi
export WAYLAND_DISPLAY=kx-wayland

KX_LAUNCH_NS=$(date +%s%N) "$kestrix" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 20 grep -q "first frame presented" "$work/app.log" ||
  fail "no frame presented (the program $(kill -0 $app 2>/dev/null && echo runs || echo ended))"
sleep 0.5
(cd "$work" && weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
[ -n "$shot" ] || fail "no screenshot"
cp "$shot" "$artifacts/desktop-wayland.png"
# The header band's blue (0,123,206): 445 x 62 pixels.
blue=$(convert "$shot" -fuzz 8% -fill black +opaque "rgb(0,123,206)" -fill white \
  -opaque "rgb(0,123,206)" -format "%[fx:round(mean*w*h)]" info:)
[ "$blue" -ge 20000 ] || fail "the window is not on the screen ($blue header pixels)"
kill -TERM "$app"
wait "$app" 2>/dev/null
echo "desktop_wayland: the window is presented on a Wayland-only session ($blue header pixels)"

# Where the window cannot be presented (here: no EGL for SDL's renderer), the program says
# why and ends with exit code 1 rather than running unseen.
out=$(__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json timeout 20 "$kestrix" 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "without a renderer: exit code $rc, expected 1; output: $out"
[[ "$out" == *"cannot show the window"* ]] || fail "without a renderer the program says nothing: $out"
echo "desktop_wayland: without a renderer it says so and exits 1"
