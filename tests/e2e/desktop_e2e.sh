#!/usr/bin/env bash
# The real program on a real desktop: Xvfb under a window manager (openbox), driven by
# xdotool, in namespaces of its own as wizard_e2e.sh runs it. The failure message is our
# own dialog window: it fits on the screen, lies over the wizard, transient for it and
# modal, wraps its text and shows its icon; the wizard's steps show behind it, the wizard
# answers the window manager's pings while it is open, and a click behind it does nothing.
# Keys: the keypad with NumLock on and off, Ctrl/Alt with printable keys type nothing,
# Ctrl+A/C/V on a Russian layout, AltGr on a German one.
#
#   desktop_e2e.sh KESTRIX SETTINGS_TOOL XPING ARTIFACT_DIR
#
# Exit 77 (skipped) where namespaces cannot be made (not root, no unshare).
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
xping=$(readlink -f "$3")
artifacts=$(readlink -f "${4:-.}")
mkdir -p "$artifacts"

# shellcheck source=e2e_env.sh
. "$(dirname "$(readlink -f "$0")")/e2e_env.sh"
e2e_enter desktop_e2e "$@"
e2e_need openbox xprop xwininfo setxkbmap import convert compare
e2e_setup "$settings_tool"
start_window_manager

# geometry WINDOW: "X Y WIDTH HEIGHT" of its client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# pixels SHOT GEOMETRY COLOUR: how many pixels of that colour (within 12 %) the area holds.
pixels() {
  convert "$1" -crop "$2" +repage -fuzz 12% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format "%[fx:round(mean*w*h)]" info:
}
requests() { grep -c "GET $DOWNLOAD_PATH" "$work/nginx/access.log" || true; }
last_user() { tail -n 1 "$work/nginx/access.log" | awk '{print $3}'; }
box_title="Download fehlgeschlagen"
find_box() { timeout 30 xdotool search --sync --onlyvisible --name "^$box_title\$" 2>/dev/null | head -n 1; }
close_box() {
  xdotool key Return
  wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$box_title\$'" ||
    fail "the message box stays after Return"
}
# focus_field: once the wizard has the keyboard again (the focus is back on the download
# button), Shift+Tab to the field. Keys, not a click: the window manager replays a click
# only after it has looked at it, and keys typed meanwhile would overtake it.
focus_field() {
  wait_for 10 bash -c "[ \"\$(xdotool getwindowfocus)\" = $wid ]" ||
    fail "the keyboard focus did not come back to the wizard"
  xdotool key shift+Tab
}
# layout NAME: the keyboard layout, once the server has it.
layout() {
  setxkbmap "$1"
  wait_for 10 bash -c "setxkbmap -query | grep -q 'layout: *$1\$'" || fail "no $1 layout"
  sleep 0.3  # the program takes the new key map when it is told
}
attempt() {  # attempt: clicks the download button, returns the box's window
  click $button_x $button_y
  box=$(find_box) || true
  [ -n "$box" ] || fail "no message box after a failed download"
  sleep 0.3  # its first frame
}

# shot NAME: the wizard with its box, window frames included, as $artifacts/NAME.png.
shot() {
  local wx wy ww wh bx by bw bh
  read -r wx wy ww wh < <(geometry "$wid")
  read -r bx by bw bh < <(geometry "$box")
  local x0=$(((wx < bx ? wx : bx) - 6)) y0=$(((wy < by ? wy : by) - 28))
  local x1=$(((wx + ww > bx + bw ? wx + ww : bx + bw) + 6))
  local y1=$(((wy + wh > by + bh ? wy + wh : by + bh) + 6))
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$artifacts/$1.png"
}

# ---- 1. The failure box: a German system, a process without a UTF-8 locale --------------
set_system_lang de_DE.UTF-8
start_wizard box C
click $field_x $field_y
sleep 0.3  # the click reaches the field before the keys
xdotool type --delay 30 "0000-0000"
import -window root "$work/before.png"
attempt
import -window root "$work/box.png"
shot desktop-box-de
read -r wx wy ww wh < <(geometry "$wid")
read -r bx by bw bh < <(geometry "$box")
echo "desktop_e2e: wizard ${ww}x${wh}+${wx}+${wy}, box ${bw}x${bh}+${bx}+${by}"

# It fits on the 1024 x 768 screen, at most about 60 % of its width, and wraps.
[ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1024 ] && [ $((by + bh)) -le 768 ] ||
  fail "the box is not on the screen"
[ "$bw" -le 640 ] || fail "the box is ${bw} px wide: the text is not wrapped"
[ "$bh" -ge 120 ] || fail "the box is ${bh} px high: too few lines for the wrapped text"
# Centred over the wizard.
[ $(((bx + bw / 2) - (wx + ww / 2))) -le 40 ] && [ $(((wx + ww / 2) - (bx + bw / 2))) -le 40 ] &&
  [ $(((by + bh / 2) - (wy + wh / 2))) -le 60 ] && [ $(((wy + wh / 2) - (by + bh / 2))) -le 60 ] ||
  fail "the box is not centred over the wizard"
# Both windows carry the application's icon (64 x 64) for the task bar and the switcher.
for w in "$wid" "$box"; do
  icon=$(xprop -id "$w" _NET_WM_ICON 2>&1) || true
  grep -Eq 'Icon \(64 x 64\)|= 64, 64,' <<<"${icon:0:200}" ||
    fail "window $w has no application icon: ${icon:0:100}"
done
# Transient for the wizard, modal, above it.
xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$wid")" ||
  fail "the box is not transient for the wizard: $(xprop -id "$box" WM_TRANSIENT_FOR)"
xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
  fail "the box is not modal: $(xprop -id "$box" _NET_WM_STATE)"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | tr ' ' '\n' | grep '^0x' |
  while read -r id; do printf '%d\n' "$id"; done)
[ "$(echo "$stacking" | grep -n -x "$box" | cut -d: -f1)" -gt \
  "$(echo "$stacking" | grep -n -x "$wid" | cut -d: -f1)" ] || fail "the box is not above the wizard"
# Its exclamation icon: a yellow triangle at its left.
yellow=$(pixels "$work/box.png" "80x${bh}+${bx}+${by}" "rgb(255,197,0)")
[ "$yellow" -ge 150 ] || fail "no exclamation icon in the box ($yellow yellow pixels)"
# The steps show behind it, not a frozen busy overlay: the wizard above the box (its
# title bar included) looks as it did before the download.
above=$((by - 30 - wy))
[ "$above" -gt 50 ] || fail "no part of the wizard shows above the box"
convert "$work/before.png" -crop "${ww}x${above}+${wx}+${wy}" +repage "$work/above-before.png"
convert "$work/box.png" -crop "${ww}x${above}+${wx}+${wy}" +repage \
  "$work/above-box.png"
differ=$(compare -metric AE -fuzz 8% "$work/above-before.png" "$work/above-box.png" null: 2>&1 ||
  true)
[ "${differ%%.*}" -le 200 ] || fail "the wizard behind the box differs in $differ pixels"
echo "desktop_e2e: the box fits, lies over the wizard, transient and modal, with its icon"

# The window manager's pings are answered while the box is open.
"$xping" "$wid" >/dev/null || fail "the wizard does not answer _NET_WM_PING while the box is open"
"$xping" "$box" >/dev/null || fail "the box does not answer _NET_WM_PING"
echo "desktop_e2e: pings answered while the box is open"

# A click on the download button behind the box does nothing, then or later.
before=$(requests)
xdotool mousemove --window "$wid" $button_x $button_y click 1
sleep 0.5
close_box
sleep 1
[ "$(requests)" -eq "$before" ] || fail "a click behind the box started another download"
if xdotool search --onlyvisible --name "^$box_title\$" >/dev/null 2>&1; then
  fail "a click behind the box brought up another box"
fi
alive || fail "the program ended"
echo "desktop_e2e: a click behind the box does nothing; Return closes it"

# ---- 2. Keys: the keypad, Ctrl and Alt with printable keys ---------------------------------
focus_field
xdotool key ctrl+a BackSpace
# One xdotool call per NumLock state: it looks at the state when it starts and would
# press NumLock itself for a key it thinks needs it.
xdotool key Num_Lock
xdotool key KP_4 KP_7 KP_1 KP_1   # NumLock on: digits
xdotool key Num_Lock
xdotool key KP_Home               # NumLock off: the 7 key is Home
xdotool type 9
xdotool key ctrl+period alt+f ctrl+shift+x          # shortcuts, no text
attempt
[ "$(last_user)" = "94711" ] || fail "keypad and shortcuts: the field held '$(last_user)'"
close_box
echo "desktop_e2e: keypad with NumLock on and off; Ctrl+. and Alt+F type nothing"

# ---- 3. Ctrl+A, Ctrl+C, Ctrl+V on a Russian layout: the keys' places count ---------------
layout ru
focus_field
xdotool key ctrl+Cyrillic_ef BackSpace   # the A key
xdotool type 12
xdotool key ctrl+Cyrillic_ef ctrl+Cyrillic_es End ctrl+Cyrillic_em   # A, C, V
attempt
[ "$(last_user)" = "1212" ] || fail "Russian layout: the field held '$(last_user)'"
close_box
echo "desktop_e2e: Ctrl+A/C/V work on a Russian layout"

# ---- 4. AltGr on a German layout gives its characters ----------------------------------
layout de
focus_field
xdotool key ctrl+a BackSpace
xdotool type x
xdotool key ISO_Level3_Shift+q   # "@"
attempt
[ "$(last_user)" = "x@" ] || fail "AltGr+Q on a German layout: the field held '$(last_user)'"
close_box
layout us
echo "desktop_e2e: AltGr+Q gives @ on a German layout"

kill -TERM "$app_pid"
wait "$app_pid" || true

# ---- 5. The English box, for the record ---------------------------------------------------
set_system_lang en_US.UTF-8
start_wizard en en_US.UTF-8
click $field_x $field_y
sleep 0.3
xdotool type --delay 30 "0000-0000"
box_title="Download failed"
attempt
shot desktop-box-en
close_box
kill -TERM "$app_pid"
wait "$app_pid" || true
echo "desktop_e2e: all checks passed"
