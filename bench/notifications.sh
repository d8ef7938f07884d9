#!/usr/bin/env bash
# Desktop notification posts: 200 show_notification calls through the registry on the libnotify
# notifier against 200 bare notify_notification_show calls, each on a private session bus with
# python3-dbusmock's notification daemon (started and stopped by its pid), in five alternating
# rounds. Prints p50, p99 and the ratio of the medians (goal: at most 1.5).
set -uo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
bin="${ZENDARO_BENCH_BIN_DIR:-$root/build-bench/bench}"
for program in notify_registry notify_bare; do
  [[ -x "$bin/$program" ]] || { echo "missing $bin/$program (make bench)" >&2; exit 2; }
done
count="${ZENDARO_BENCH_NOTIFY_COUNT:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

on_the_bus() {
  local daemon=""
  /usr/bin/python3 -m dbusmock --template notification_daemon >"$WORK/daemon.log" 2>&1 &
  daemon=$!
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.05
  done
  local status=0
  # One warm-up pass each, then the measured posts in alternating rounds, so a burst of load from
  # elsewhere on the machine falls on both sides rather than on one.
  "$BIN/notify_bare" 20 >/dev/null && "$BIN/notify_registry" 20 >/dev/null || status=1
  # Each round's first post also connects to the bus (and, on our side, asks the service's
  # capabilities): it is left out, as the warm-up pass is.
  local rounds=5 round per=$((COUNT / 5 + 1))
  for ((round = 0; round < rounds; round++)); do
    "$BIN/notify_bare" "$per" >"$WORK/round.txt" && tail -n +2 "$WORK/round.txt" >>"$WORK/bare.txt" || status=1
    "$BIN/notify_registry" "$per" >"$WORK/round.txt" && tail -n +2 "$WORK/round.txt" >>"$WORK/registry.txt" || status=1
  done
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  return $status
}
export -f on_the_bus
unset DBUS_SESSION_BUS_ADDRESS DISPLAY
WORK="$work" BIN="$bin" COUNT="$count" dbus-run-session --config-file="$work/bus.conf" -- bash -c on_the_bus || {
  echo "the notification posts failed" >&2
  cat "$work/daemon.log" >&2
  exit 1
}

PYTHONPATH="$root/bench" python3 - "$work/bare.txt" "$work/registry.txt" <<'PY'
import os, sys
from figures import figure
def load(path):
    return sorted(int(line) for line in open(path) if line.strip())
def pct(values, p):
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]
bare, registry = load(sys.argv[1]), load(sys.argv[2])
load_avg = os.getloadavg()[0]
for name, values in (("bare notify_notification_show", bare), ("show_notification (registry)", registry)):
    print(f"{name:32s} n={len(values)}  p50 {pct(values, 50) / 1000:.3f} ms  p99 {pct(values, 99) / 1000:.3f} ms")
ratio = pct(registry, 50) / max(1, pct(bare, 50))
print(f"ratio of the medians {ratio:.2f} (goal <= 1.5); p99 ratio {pct(registry, 99) / max(1, pct(bare, 99)):.2f}; load average {load_avg:.1f}")
figure("notification post p50, show_notification / bare libnotify", ratio, 1.5)
PY
