#!/usr/bin/env bash
# Typing through an input method in the real program: Xvfb under openbox, a private D-Bus
# session bus with an ibus-daemon on it, and a scripted engine of our own
# (ime/scripted_engine.py: "k" "a" composes "か", Space or Return commits, Escape cancels).
# SDL talks to the daemon as it would on a desktop; xdotool types. The field shows the
# pre-edit at the caret, underlined; committing puts the text in, cancelling takes the
# pre-edit away; keys the input method takes never reach the wizard (Return does not press
# the download button); the candidate window's place (the cursor location the program
# tells the engine) lies in the field and moves right as the text grows; and the user name
# the download host receives is exactly the committed text. With the download button
# focused the input method gets no keys: "ka" stays keys and Space presses the button.
#
#   ime_e2e.sh KESTRIX SETTINGS_TOOL ARTIFACT_DIR
#
# Exit 77 (skipped) where namespaces cannot be made (not root, no unshare) or the input
# method daemon cannot start at all.
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
artifacts=$(readlink -f "${3:-.}")
here=$(dirname "$(readlink -f "$0")")
mkdir -p "$artifacts"

# shellcheck source=e2e_env.sh
. "$here/e2e_env.sh"
e2e_enter ime_e2e "$@"
e2e_need openbox xwininfo import convert compare dbus-daemon
e2e_setup "$settings_tool"
start_window_manager
# A failure shows what the input method saw, beside the program's log.
fail() {
  echo "ime_e2e: FAILED: $*" >&2
  local f
  for f in "$work"/ime/log/events.log "$work"/ime/log/cursor.log "$work"/ime/*.log \
    "$work"/app-*.log; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; } >&2
  done
  exit 1
}

# ---- The input method: a session bus, the daemon on an address of its own, the engine ----
# shellcheck source=ime/ime_env.sh
. "$here/ime/ime_env.sh"
start_input_method ime_e2e
requests() { grep -c "GET $DOWNLOAD_PATH" "$work/nginx/access.log" || true; }
cursor_x() { tail -n 1 "$ime/log/cursor.log" | awk '{print $1}'; }

# ---- The wizard, its field focused ---------------------------------------------------------
set_system_lang en_US.UTF-8
start_wizard ime en_US.UTF-8
click $field_x $field_y
engine_saw focus-in "the field's focus"
wait_for 10 test -s "$ime/log/cursor.log" || fail "the program never told where the caret is"
read -r wx wy _ _ < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$NF}
  /Absolute upper-left Y/ {y=$NF} END {print x, y}')
# The field on the screen: left, top, right, bottom.
fl=$((wx + 126)) ft=$((wy + 314)) fr=$((wx + 126 + 193)) fb=$((wy + 314 + 24))
field_crop="193x24+126+314"
in_field() {  # in_field X Y W H: the rectangle lies in the field
  [ "$1" -ge $fl ] && [ $(($1 + $3)) -le $fr ] && [ "$2" -ge $ft ] && [ $(($2 + $4)) -le $fb ]
}
read -r cx cy cw ch < <(tail -n 1 "$ime/log/cursor.log")
in_field "$cx" "$cy" "$cw" "$ch" ||
  fail "the candidate window's place $cx,$cy ${cw}x$ch is not in the field ($fl,$ft-$fr,$fb)"
x0=$cx

shot() { import -window "$wid" "$work/$1.png"; }
# field_differs A B: how many pixels of the field differ between two shots.
field_differs() {
  compare -metric AE -fuzz 10% "$work/$1.png" "$work/$2.png" -crop "$field_crop" null: 2>&1 |
    awk '{print int($1)}' || true
}
shot empty

# shot_changed NAME BEFORE [PIXELS]: shoots until the field differs from BEFORE in more
# than PIXELS (20) pixels.
shot_changed() {
  local end=$((SECONDS + 10))
  while :; do
    shot "$1"
    [ "$(field_differs "$2" "$1")" -gt "${3:-20}" ] && return 0
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}
# commit KEY TEXT [X]: KEY commits the pre-edit TEXT; waits until the candidate window
# stands at X (or, without X, right of where it was: $x), inside the field; sets x to its
# new place.
commit() {
  local before=$x
  xdotool key "$1"
  engine_saw "commit $2" "$1 commit"
  if [ -n "${3:-}" ]; then
    wait_for 10 cursor_at "$3" ||
      fail "the candidate window is at $(cursor_x) after committing $2, not at the end $3"
  else
    wait_for 10 cursor_right_of "$before" ||
      fail "the candidate window stays at $before after committing $2 ($(cursor_x))"
  fi
  read -r cx cy cw ch < <(tail -n 1 "$ime/log/cursor.log")
  in_field "$cx" "$cy" "$cw" "$ch" ||
    fail "after committing $2 the candidate window's place $cx,$cy is not in the field"
  x=$cx
  echo "ime_e2e: $1 committed $2; the candidate window moved from x $before to $x"
}
box_gone() { ! xdotool search --onlyvisible --name "^Download failed$" >/dev/null 2>&1; }
cursor_at() { [ "$(cursor_x)" -eq "$1" ]; }
cursor_right_of() { [ "$(cursor_x)" -gt "$1" ]; }
x=$x0

# ---- A pre-edit is drawn at the caret, underlined; committing turns it into text ----------
# A consonant waits in the pre-edit as itself: a glyph every font has, so that the
# pre-edit and the committed text differ by the underline alone.
xdotool type k
engine_saw "preedit k 1" "the key k"
shot_changed pending empty || fail "the pre-edit is not drawn in the field"
commit space k
shot_changed committed-k pending 3 || fail "the field does not change when the pre-edit is committed"
# The underline: a row of difference as wide as the character's advance (what the
# candidate window moved by), where the pre-edit's cursor and the caret share a column.
widest=$(convert "$work/pending.png" "$work/committed-k.png" -compose difference -composite \
  -crop "$field_crop" +repage -colorspace Gray -threshold 10% txt:- |
  awk -F'[,: ]+' '/white|#FFFFFF/ { n[$2]++ } END { m = 0; for (y in n) if (n[y] > m) m = n[y]; print m }')
advance=$((x - x0))
[ "$advance" -ge 4 ] && [ "$widest" -ge $((advance * 3 / 4)) ] ||
  fail "no underline under the pre-edit: the widest row of difference is $widest px, the character $advance px"
echo "ime_e2e: the pre-edit shows at the caret, underlined ($widest px)"

# Composed characters: "k" "a" shows "か".
xdotool type --delay 60 ka
engine_saw "preedit か 1" "the keys k a"
shot_changed preedit committed-k || fail "the composed pre-edit is not drawn"
convert "$work/preedit.png" -crop "$field_crop" +repage -scale 400% "$artifacts/ime-preedit.png"
before_kana=$x
commit space か
kana=$((x - before_kana))  # the advance of one kana
# Drawn from an installed font that has it, a kana is a full-width glyph (the field's font
# is 13 px), not the narrower missing-glyph box of the Latin face.
if [ -n "$(fc-list ':charset=304b' file 2>/dev/null)" ]; then
  [ "$kana" -ge 12 ] || fail "か advances $kana px: drawn as the missing-glyph box, not from a font that has it"
  echo "ime_e2e: か is drawn from a font that has it ($kana px wide)"
fi
shot_changed committed preedit 3 || fail "the field does not change when か is committed"

# ---- Cancelling takes the pre-edit away and leaves the text as it was ---------------------
xdotool type --delay 60 na
engine_saw "preedit な 1" "the keys n a"
shot_changed cancelling committed || fail "the second pre-edit is not drawn"
xdotool key Escape
engine_saw "cancel な" "Escape"
# The field as after the commit, give or take the blinking caret.
settled=false
for _ in $(seq 50); do
  shot cancelled
  if [ "$(field_differs committed cancelled)" -le 40 ]; then
    settled=true
    break
  fi
  sleep 0.1
done
$settled || fail "the field after Escape differs from the committed text in $(field_differs committed cancelled) pixels"
alive || fail "the program ended on the Escape the input method took"
echo "ime_e2e: Escape cancels the pre-edit"

# ---- A long pre-edit (beyond the 32 bytes of SDL's plain editing event) -------------------
long=かきくけこさしすせそたちつてとなにぬねのまみむめも
xdotool type --delay 20 kakikukekosasisusesotatitutetonaninunenomamimumemo
engine_saw "preedit $long ${#long}" "the long composition"
shot_changed long cancelled || fail "the long pre-edit is not drawn"
convert "$work/long.png" -crop "$field_crop" +repage -scale 400% "$artifacts/ime-long.png"
# All of it arrived (not the first 32 bytes): it fills the field, the text scrolled to
# show its cursor at the right end.
right_ink=$(convert "$work/long.png" -crop "40x20+277+316" +repage -colorspace Gray \
  -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:)
[ "$right_ink" -ge 40 ] || fail "the long pre-edit does not reach the field's right end ($right_ink px)"
xdotool key Escape
engine_saw "cancel $long" "Escape"

# ---- BackSpace and the cursor keys edit the pre-edit, not the text; Return commits --------
xdotool type --delay 60 momeka
engine_saw "preedit もめか 3" "the keys m o m e k a"
xdotool key BackSpace  # takes か out of the pre-edit; the text keeps its own か
engine_saw "preedit もめ 2" "BackSpace"
shot_changed composed cancelled || fail "the pre-edit もめ is not drawn"
# The candidate window goes with the pre-edit's cursor.
wait_for 10 cursor_at $((x + 2 * kana)) ||
  fail "the candidate window is at $(cursor_x), not at the pre-edit's cursor $((x + 2 * kana))"
at_end=$(cursor_x)
xdotool key Left
engine_saw "preedit もめ 1" "Left"
wait_for 10 cursor_at $((x + kana)) ||
  fail "the candidate window is at $(cursor_x), not at the pre-edit's cursor $((x + kana))"
echo "ime_e2e: the candidate window follows the pre-edit's cursor: x $at_end, then $(cursor_x)"
shot_changed cursor composed 10 || fail "the pre-edit's cursor does not move"
convert "$work/cursor.png" -crop "$field_crop" +repage -scale 400% "$artifacts/ime-cursor.png"
commit Return もめ $((x + 2 * kana))
shot_changed committed-all cursor 3 || fail "the field does not change when もめ is committed"
# Keys the input method lets through reach the field once, as without it.
xdotool type --delay 60 -- -7
shot_changed typed committed-all || fail "the keys the input method let through typed nothing"
sleep 0.3
[ "$(requests)" -eq 0 ] || fail "the Return the input method took also pressed the download button"

# ---- The download host gets exactly the committed text as the user name -------------------
click $button_x $button_y
box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Download failed$" 2>/dev/null |
  head -n 1) || true
[ -n "$box" ] || fail "no failure message box after the download"
typed=kかもめ-7
# nginx writes the bytes of a name beyond ASCII as \xHH.
logged=$(tail -n 1 "$work/nginx/access.log" | awk '{print $3}')
user=$(printf '%b' "$logged")
[ "$user" = "$typed" ] || fail "the download host got the user '$user' ($logged), not '$typed'"
echo "ime_e2e: the download host got exactly the committed text"
xdotool key Return
wait_for 10 box_gone || fail "the message box stays open after Return"

# ---- On the button the input method is off: letters stay keys, Space presses it ----------
# The focus is back on the button that was clicked. Text input is off there: the engine
# gets no keys (nothing to compose "ka" from) and Space is the button's.
keys() { grep -c '^key ' "$ime/log/events.log" || true; }
keys_before=$(keys) requests_before=$(requests)
xdotool type --delay 60 ka
xdotool key space
wait_for 10 test "$(requests)" -gt "$requests_before" ||
  fail "Space on the button after typing ka did not start a download"
box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Download failed$" 2>/dev/null |
  head -n 1) || true
[ -n "$box" ] || fail "no failure message box after the download Space started"
[ "$(keys)" -eq "$keys_before" ] ||
  fail "the input method got $(($(keys) - keys_before)) keys while the button had the focus"
echo "ime_e2e: on the button the input method gets no keys and Space presses the button"
xdotool key Return
wait_for 10 box_gone || fail "the second message box stays open after Return"
# Back in the field (Shift+Tab from the button) the input method composes again.
xdotool key shift+Tab
xdotool type k
engine_saw "preedit k 1" "the key k in the field again"
echo "ime_e2e: back in the field the input method composes again"
kill -TERM "$app_pid"
wait "$app_pid" || true
no_sanitizer_report ime
echo "ime_e2e: all checks passed"
