#!/usr/bin/env bash
# CPU time of the activity monitor (1 s cadence plus one window probe a second, on the real
# X11 sampler) from the 5th to the 65th second, against a bare loop on one persistent Display*
# making the same queries; both side by side in one Xvfb, and the ratio (goal: at most 1.5).
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
monitor="$root/build-bench/bench/activity_monitor_cpu"
[[ -x "$monitor" ]] || { echo "no $monitor (make bench builds it)"; exit 1; }
bare="$root/build-bench/bench_activity_bare_loop"
# shellcheck disable=SC2046
gcc -O2 -o "$bare" "$root/bench/activity-monitor/bare_loop.c" $(pkg-config --cflags --libs x11 xscrnsaver)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- bash -c '
  "$1" > "$3/monitor.txt" & m=$!
  "$2" > "$3/bare.txt" & b=$!
  wait $m; wait $b' _ "$monitor" "$bare" "$work"
cat "$work/monitor.txt" "$work/bare.txt"
PYTHONPATH="$root/bench" python3 - "$work/monitor.txt" "$work/bare.txt" <<'PY'
import re, sys
from figures import figure
ms = [float(re.search(r"([\d.]+) ms CPU", open(p).read()).group(1)) for p in sys.argv[1:3]]
print(f"ratio monitor / bare loop: {ms[0] / ms[1]:.2f} (goal <= 1.5)" if ms[1] > 0 else "bare loop used no measurable CPU")
figure("activity monitor CPU / bare loop", ms[0] / ms[1] if ms[1] > 0 else None, 1.5)
PY
