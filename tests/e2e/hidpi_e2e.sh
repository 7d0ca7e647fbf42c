#!/usr/bin/env bash
# The real program on a HiDPI X display (Xvfb), in namespaces of its own as wizard_e2e.sh
# runs it. For each way a desktop says its scale (GDK_SCALE=2, Xft.dpi 192, 144 and 120 in
# the X resources) the window is its logical size (445 x 592) times the scale, halves
# rounded up; its picture is formshot's at that scale, drawn sharp (not the 1x picture
# enlarged); the failure box shows, drawn at the scale; and the mouse maps back
# exactly: the button's last pixel starts the download, the pixel beside it does nothing.
# At 1x the window is formshot's 1x picture.
#
#   hidpi_e2e.sh KESTRIX SETTINGS_TOOL FORMSHOT LAYOUT ARTIFACT_DIR
#
# Exit 77 (skipped) where namespaces cannot be made (not root, no unshare).
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
formshot=$(readlink -f "$3")
layout=$(readlink -f "$4")
artifacts=$(readlink -f "${5:-.}")
mkdir -p "$artifacts"

# shellcheck source=e2e_env.sh
. "$(dirname "$(readlink -f "$0")")/e2e_env.sh"
e2e_enter hidpi_e2e "$@"
e2e_need openbox xwininfo xrdb import convert compare
# Room for a 2x window (890 x 1184) on the screen: pixels off the screen are not drawn.
E2E_SCREEN=1600x1400x24 e2e_setup "$settings_tool"
set_system_lang de_DE.UTF-8  # the layout's own texts
# A desktop: the window manager also keeps the server from resetting (and dropping the
# X resources) when the last program on it ends.
start_window_manager

size() { xwininfo -id "$wid" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h}'; }
requests() { grep -c "GET $DOWNLOAD_PATH" "$work/nginx/access.log" || true; }
# differing A B FUZZ: how many pixels of two pictures of one size differ by more than FUZZ.
differing() { compare -metric AE -fuzz "$3" "$1" "$2" null: 2>&1 || true; }
# px UNITS QUARTERS: the first device pixel of a logical coordinate (halves rounded up).
px() { echo $(((($1 * $2 + 2)) / 4)); }

"$formshot" "$layout" "$work/formshot-1x.png" || fail "formshot at 1x"

# run NAME QUARTERS: the wizard on the display as it is now set, drawn at QUARTERS / 4.
run() {
  local name=$1 q=$2
  local w h
  w=$(px 445 "$q") h=$(px 592 "$q")
  start_wizard "$name" de_DE.UTF-8
  xdotool mousemove --window "$wid" 0 0  # the pointer off the controls

  local got
  got=$(size)
  [ "$got" = "${w}x$h" ] || fail "$name: the window is $got, not ${w}x$h"
  echo "hidpi_e2e: $name: window ${got}"

  # The picture: formshot's at the same scale, but for the caret's blink and where the
  # pointer stands; not the 1x picture enlarged, whose text edges lie elsewhere.
  local scale
  scale=$(awk -v q="$q" 'BEGIN { print q / 4 }')
  "$formshot" "$layout" "$work/formshot-$name.png" --scale "$scale" || fail "$name: formshot"
  import -window "$wid" "$work/shot-$name.png"
  convert "$work/shot-$name.png" -alpha off "$artifacts/hidpi-$name.png"
  local off enlarged
  off=$(differing "$work/formshot-$name.png" "$artifacts/hidpi-$name.png" 25%)
  convert "$work/formshot-1x.png" -filter point -resize "${w}x$h!" "$work/enlarged-$name.png"
  enlarged=$(differing "$work/enlarged-$name.png" "$artifacts/hidpi-$name.png" 25%)
  echo "hidpi_e2e: $name: $off pixels off formshot --scale $scale, $enlarged off the 1x picture enlarged"
  [ "$off" -le $((w * h / 500)) ] || {
    convert "$work/formshot-$name.png" "$artifacts/hidpi-$name.png" +append "$artifacts/hidpi-$name-vs-formshot.png"
    fail "$name: the window is not formshot's picture at $scale ($off pixels differ)"
  }
  [ "$q" = 4 ] || [ "$enlarged" -ge 2000 ] || fail "$name: the text looks enlarged, not drawn at $scale"

  # A wrong number: the failure box, a window of its own, drawn at the same scale.
  type_number 0000-0000
  xdotool mousemove --window "$wid" "$(px 222 "$q")" "$(px 480 "$q")" click 1
  local box
  box=$(timeout 30 xdotool search --sync --onlyvisible --name "^$box_title\$" 2>/dev/null | head -n 1) ||
    true
  [ -n "$box" ] || fail "$name: no failure box after a wrong number"
  sleep 0.5  # its first frame
  got=$(xwininfo -id "$box" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h}')
  import -window "$box" "$work/box.png"
  convert "$work/box.png" -alpha off "$artifacts/hidpi-$name-box.png"
  echo "hidpi_e2e: $name: failure box $got"
  xdotool key Return
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$box_title\$'" ||
    fail "$name: the failure box stays after Return"

  # Input: the customer number into the field, then the button (126, 461, 193 x 38).
  type_number "$customer"
  local right bottom before
  right=$(px 319 "$q") bottom=$(px 499 "$q")
  before=$(requests)
  xdotool mousemove --window "$wid" "$right" $((bottom - 1)) click 1  # beside the button
  xdotool mousemove --window "$wid" $((right - 1)) "$bottom" click 1  # below it
  sleep 0.5
  [ "$(requests)" = "$before" ] || fail "$name: a click beside the button started a download"
  alive || fail "$name: the program ended on a click beside the button"
  xdotool mousemove --window "$wid" $((right - 1)) $((bottom - 1)) click 1  # its last pixel
  local rc=0
  timeout 60 tail --pid="$app_pid" -f /dev/null ||
    fail "$name: the button's last pixel did not end the wizard; downloads: $(cat "$work/nginx/access.log")"
  wait "$app_pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc after the download"
  [ "$(last_user)" = "$customer" ] || fail "$name: the download went out as '$(last_user)'"
  no_sanitizer_report "$name"
  echo "hidpi_e2e: $name: the button's edge pixel starts the download, the pixels beside it do not"
}
last_user() { tail -n 1 "$work/nginx/access.log" | awk '{print $3}'; }
box_title="Download fehlgeschlagen"
# type_number TEXT: into the field, through a click on it.
type_number() {
  wait_for 10 bash -c "[ \"\$(xdotool getwindowfocus)\" = $wid ]" || fail "$name: no keyboard focus"
  xdotool mousemove --window "$wid" "$(px 222 "$q")" "$(px 326 "$q")" click 1
  sleep 0.3  # the click, replayed by the window manager, before the keys
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
}

xrdb -nocpp -load /dev/null
run one 4  # at 1x every pixel stays as it is

GDK_SCALE=2 run gdk-scale-2 8

echo 'Xft.dpi: 192' | xrdb -nocpp -merge
run xft-dpi-192 8

echo 'Xft.dpi: 144' | xrdb -nocpp -merge
run xft-dpi-144 6

echo 'Xft.dpi: 120' | xrdb -nocpp -merge
run xft-dpi-120 5

echo "hidpi_e2e: passed"
