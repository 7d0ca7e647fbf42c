# The input method's world for end-to-end runs, beside e2e_env.sh's: a private D-Bus
# session bus that starts nothing by itself (no portal, no accessibility bus), an
# ibus-daemon on an address of its own and the scripted engine (scripted_engine.py) as
# its global engine. Source it after e2e_setup, then:
#   start_input_method NAME  sets it all up; exits 77 (skipped) where ibus-daemon cannot
#                            start at all. The program started afterwards finds the daemon
#                            as on a desktop: through the address file the daemon writes
#                            under $HOME/.config/ibus/bus (SDL takes IBUS_ADDRESS for the
#                            name of that file, not for an address).
#   saw LINE                 the engine logged LINE after the line matched last
#   engine_saw LINE WHAT     waits until it does
# Variables: $ime (its folder; the engine's logs are in $ime/log).
# KX_IME_ANSWER_AFTER_MS is passed on to the engine.

ime_dir=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

start_input_method() {
  local name=$1 address
  command -v ibus-daemon >/dev/null || { echo "$name: skipped: no ibus-daemon"; exit 77; }
  /usr/bin/python3 -c 'import gi; gi.require_version("IBus", "1.0")' 2>/dev/null ||
    fail "python3-gi with the IBus typelib is missing"
  ime=$work/ime
  mkdir -p "$ime/home" "$ime/log"
  export HOME=$ime/home GSETTINGS_BACKEND=memory
  # A session bus that starts nothing by itself: no portal, no accessibility bus.
  cat >"$ime/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$ime/session.socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$ime/session.conf" --nofork --print-address=3 3>"$ime/bus" \
    >"$ime/dbus.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$ime/bus" || fail "no session bus"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$ime/bus")
  export DBUS_SESSION_BUS_ADDRESS
  # The daemon writes its address where clients look for it: under $HOME/.config/ibus/bus,
  # named after the machine and the display. The engine is told it directly.
  address="unix:path=$ime/ibus.socket"
  ibus-daemon --single --panel=disable --emoji-extension=disable --config=disable --cache=none \
    --address="$address" --verbose >"$ime/daemon.log" 2>&1 &
  pids+=($!)
  if ! wait_for 10 test -S "$ime/ibus.socket"; then
    cat "$ime/daemon.log" >&2
    echo "$name: skipped: ibus-daemon does not start"
    exit 77
  fi
  IBUS_ADDRESS=$address "$ime_dir/scripted_engine.py" "$ime/log" >"$ime/engine.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -e "$ime/log/ready" || {
    cat "$ime/engine.log" >&2
    fail "the scripted engine did not register"
  }
  # SDL picks the input method as a desktop tells it to.
  export SDL_IM_MODULE=ibus XMODIFIERS=@im=ibus
}

# saw LINE: the engine logged LINE after the line matched last.
seen=0
saw() {
  local n
  n=$(tail -n +$((seen + 1)) "$ime/log/events.log" | grep -nxF -m 1 -- "$1" | cut -d: -f1)
  [ -n "$n" ] && seen=$((seen + n))
}
engine_saw() {  # engine_saw LINE WHAT: waits until the engine logs LINE
  wait_for 10 saw "$1" || fail "the engine never saw $2 ('$1')"
}
