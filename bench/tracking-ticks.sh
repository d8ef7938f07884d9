#!/usr/bin/env bash
# Checkpoint lateness of a real tracked session in the desktop program, main window hidden
# (ZENDARO_BENCH_HIDDEN s, 600), then shown (ZENDARO_BENCH_SHOWN s, 120), in Xvfb.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="$root/build-bench/zendaro"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
command -v xdotool >/dev/null || { echo "missing xdotool"; exit 1; }
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/tracking-ticks/measure.py" "$app" 2>/dev/null
