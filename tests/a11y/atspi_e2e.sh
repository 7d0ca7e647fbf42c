#!/usr/bin/env bash
# The real program as a screen reader sees it: a private session bus with the
# accessibility bus launcher, the program on an Xvfb of its own in the end-to-end world
# (tests/e2e/e2e_env.sh), and an AT-SPI client (atspi_client.py) that reads the tree,
# types a customer number through EditableText, presses the button through Action and
# finds the failure alert, reads it and presses its OK button through Action. On a desktop
# scaled by 2 the positions it is told are screen pixels.
#
#   atspi_e2e.sh KESTRIX SETTINGS_TOOL ARTIFACT_DIR
#
# Exit 77 (skipped) where namespaces cannot be made or the buses cannot start.
set -euo pipefail

kestrix=$(readlink -f "$1")
settings_tool=$(readlink -f "$2")
artifacts=$(readlink -f "${3:-.}")
here=$(dirname "$(readlink -f "$0")")

# shellcheck source=../e2e/e2e_env.sh
. "$here/../e2e/e2e_env.sh"
e2e_enter atspi_e2e "$@"

launcher=""
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher=$l && break
done
if [ -z "$launcher" ] || ! command -v dbus-daemon >/dev/null ||
  ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "atspi_e2e: skipped: needs dbus-daemon, at-spi2-core and python3-gi with Atspi"
  exit 77
fi

e2e_setup "$settings_tool"

# ---- The buses: a session bus of our own, and the accessibility bus it launches ----------
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
if ! wait_for 10 test -s "$work/bus"; then
  echo "atspi_e2e: skipped: the session bus does not start"
  exit 77
fi
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
a11y_bus() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
    grep -q 'string "unix'
}
if ! wait_for 10 a11y_bus; then
  echo "atspi_e2e: skipped: the accessibility bus does not start"
  cat "$work/launcher.log"
  exit 77
fi

set_system_lang en_US.UTF-8

# ---- A desktop scaled by 2: what a screen reader or magnifier is told is screen pixels -----
GDK_SCALE=2 start_wizard en-2x en_US.UTF-8
read -r wx wy < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$NF}
  /Absolute upper-left Y/ {y=$NF} END {print x, y}')
rc=0
/usr/bin/python3 "$here/atspi_client.py" "$app_pid" --positions 2 "$wx" "$wy" || rc=$?
[ "$rc" -eq 0 ] || fail "at 2x the AT-SPI client found a fault (exit $rc)"
kill -TERM "$app_pid"
wait "$app_pid" || true

# ---- The program, read and driven through AT-SPI ---------------------------------------------
start_wizard en en_US.UTF-8
rc=0
/usr/bin/python3 "$here/atspi_client.py" "$app_pid" 0000-0000 || rc=$?
import -window root "$artifacts/atspi-e2e.png" 2>/dev/null || true
[ "$rc" -eq 0 ] || fail "the AT-SPI client found a fault (exit $rc)"
alive || fail "the program ended"
wait_for 10 opened_has "$SIGNUP_EN" || fail "the link's action opened: $(cat "$work/opened.txt")"

# ---- The link by keyboard in the real window: Shift+Tab from the field, then Space --------
: >"$work/opened.txt"
click $field_x $field_y
sleep 0.3  # the click reaches the field before the keys
# Shift is held on its own first: a combined shift+Tab right after a click can reach the
# window before the server has the modifier down, and then acts as a plain Tab.
xdotool keydown --window "$wid" shift
sleep 0.1
xdotool key --window "$wid" Tab
sleep 0.1
xdotool keyup --window "$wid" shift
sleep 0.3
import -window "$wid" "$artifacts/atspi-e2e-link-focused.png" 2>/dev/null || true
xdotool key --window "$wid" space
wait_for 10 opened_has "$SIGNUP_EN" || fail "Space on the link opened: $(cat "$work/opened.txt")"
sleep 0.3
[ "$(grep -c . "$work/opened.txt")" -eq 1 ] || fail "Space opened $(grep -c . "$work/opened.txt") pages"
echo "atspi_e2e: keyboard: Shift+Tab reaches the link, Space opens the page once"

# ---- The end of the session with the alert open and the bridge running --------------------
click $button_x $button_y
box=$(timeout 20 xdotool search --sync --onlyvisible --name "^Download failed\$" 2>/dev/null |
  head -n 1) || true
[ -n "$box" ] || fail "no failure message after the second attempt"
kill -TERM "$app_pid"
timeout 5 tail --pid="$app_pid" -f /dev/null || fail "SIGTERM with the alert open: still running"
rc=0
wait "$app_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM with the alert open"
echo "atspi_e2e: SIGTERM with the alert open: exit 0"
echo "atspi_e2e: all checks passed"
