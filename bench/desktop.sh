#!/usr/bin/env bash
# Start-up phases (empty and large store), memory, script per view and bridge figures of zendaro
# against a minimal WebKitGTK program, in Xvfb. The large store is made once into build-bench/.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="$root/build-bench/zendaro"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
minimal="$root/build-bench/bench_desktop_minimal"
# shellcheck disable=SC2046
gcc -O2 -o "$minimal" "$root/bench/desktop/minimal_webview.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/desktop/measure.py" "$app" "$minimal" "$root/bench/desktop/app_probe.js" \
  "$root/ui/dist" "$root/build-bench" 2>/dev/null
