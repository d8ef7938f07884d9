#!/usr/bin/env bash
# CPU of the desktop program and its WebKit processes while tracking (main window hidden, then
# shown) and while not tracking, over ZENDARO_BENCH_SPAN s (120) each after ZENDARO_BENCH_SETTLE
# s (30) of settling, in Xvfb; in % of one core.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="$root/build-bench/zendaro"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
command -v xdotool >/dev/null || { echo "missing xdotool"; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/tracking-cpu/measure.py" "$app" 2>/dev/null
