#!/usr/bin/env bash
# Tray "Open dashboard" to "dashboard:ready", cold and warm, against the main window's first
# paint, of zendaro in Xvfb. ZENDARO_BENCH_APP picks another build of the program.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="${ZENDARO_BENCH_APP:-$root/build-bench/zendaro}"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-dashboard-open.XXXXXX")"
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/dashboard-open/measure.py" "$app" "$work" 2>/dev/null
