#!/usr/bin/env bash
# The real program on a Wayland session whose output has scale 2: weston (its x11 back end
# on the e2e world's Xvfb, as desktop_wayland.sh runs it) with --scale=2, and the program
# sees only WAYLAND_DISPLAY. The window's buffer has the output's scale: on weston's
# screenshot (device pixels) the window is 890 x 1184 and is formshot --scale 2's picture,
# not the 1x picture enlarged. (No clicks: weston's x11 back end does not follow a pointer
# moved through XTEST reliably, and a click where it believes the pointer is may start its
# panel's terminal.)
#
#   hidpi_wayland.sh KESTRIX SETTINGS_TOOL FORMSHOT LAYOUT ARTIFACT_DIR
#
# Exit 77 (skipped) where namespaces cannot be made or weston cannot start.
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
formshot=$(readlink -f "$3")
layout=$(readlink -f "$4")
artifacts=$(readlink -f "${5:-.}")
mkdir -p "$artifacts"

# shellcheck source=e2e_env.sh
. "$(dirname "$(readlink -f "$0")")/e2e_env.sh"
e2e_enter hidpi_wayland "$@"
e2e_need weston weston-screenshooter convert compare
E2E_SCREEN=2100x1600x24 e2e_setup "$settings_tool"
set_system_lang de_DE.UTF-8  # the layout's own texts

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# --debug lets the screenshooter client take the picture.
weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --scale=2 \
  --idle-time=0 --socket=kx-wayland --debug --no-config >"$work/weston.log" 2>&1 &
pids+=($!)
if ! wait_for 15 test -S "$XDG_RUNTIME_DIR/kx-wayland"; then
  echo "hidpi_wayland: skipped: weston cannot start here"
  tail -n 5 "$work/weston.log"
  exit 77
fi

# The program sees the Wayland display only.
LANG=de_DE.UTF-8 LC_ALL= TMPDIR="$work/tmp" PATH="$work/bin:$PATH" WAYLAND_DISPLAY=kx-wayland \
  DISPLAY= KX_LAUNCH_NS=$(date +%s%N) "$kestrix" >"$work/app-wayland.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
wait_for 30 grep -q "first frame presented" "$work/app-wayland.log" ||
  fail "no frame presented (the program $(alive && echo runs || echo ended))"
sleep 0.5

screenshot() {  # screenshot FILE: weston's output in device pixels
  rm -f "$XDG_RUNTIME_DIR"/wayland-screenshot-*.png
  (cd "$XDG_RUNTIME_DIR" && WAYLAND_DISPLAY=kx-wayland weston-screenshooter >/dev/null 2>&1) ||
    fail "weston-screenshooter failed"
  mv "$(ls "$XDG_RUNTIME_DIR"/wayland-screenshot-*.png | head -n 1)" "$1"
}
screenshot "$work/screen.png"
# The window: its client area begins with the header band's blue (0,123,206) across it.
read -r bw bh bx by < <(convert "$work/screen.png" -fuzz 4% -fill black +opaque "rgb(0,123,206)" \
  -fill white -opaque "rgb(0,123,206)" -trim -format "%w %h %X %Y\n" info: | tr -d '+')
echo "hidpi_wayland: the window's blue (header band to field frame) spans ${bw}x$bh at $bx,$by"
[ "$bw" -eq 890 ] || fail "the window is $bw pixels wide on a 2x output, not 890"
convert "$work/screen.png" -crop "890x1184+$bx+$by" +repage "$artifacts/hidpi-wayland.png"
"$formshot" "$layout" "$work/formshot-2.png" --scale 2 || fail "formshot"
"$formshot" "$layout" "$work/formshot-1.png" || fail "formshot"
convert "$work/formshot-1.png" -filter point -resize 890x1184! "$work/enlarged.png"
differing() { compare -metric AE -fuzz "$3" "$1" "$2" null: 2>&1 || true; }
off=$(differing "$work/formshot-2.png" "$artifacts/hidpi-wayland.png" 25%)
enlarged=$(differing "$work/enlarged.png" "$artifacts/hidpi-wayland.png" 25%)
echo "hidpi_wayland: $off pixels off formshot --scale 2, $enlarged off the 1x picture enlarged"
[ "$off" -le $((890 * 1184 / 500)) ] || fail "the window is not formshot's picture at 2x ($off pixels differ)"
[ "$enlarged" -ge 2000 ] || fail "the text looks enlarged, not drawn at 2x"

# Not checked for a sanitizer's report: SDL's Wayland driver leaves its decorations and
# protocol objects to the end of the process (a bare SDL program there reports the same).
kill -TERM "$app_pid"
wait "$app_pid" 2>/dev/null || true
echo "hidpi_wayland: passed"
