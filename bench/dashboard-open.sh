#!/usr/bin/env bash
# Tray "Open dashboard" to "dashboard:ready", cold and warm, against the main window's first
# paint, of zendaro in Xvfb. Signed in when a hosted stand-in is built: it runs on a free
# port (the page script points the app at it) and each start restores a fresh account. ZENDARO_BENCH_APP picks another build of the program;
# ZENDARO_BENCH_SIGNED_OUT=1 measures without an account.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="${ZENDARO_BENCH_APP:-$root/build-bench/zendaro}"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-dashboard-open.XXXXXX")"
# The stand-in's database cluster runs as another user and needs its way into the folder.
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
standin=""
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build-test/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$standin" && -x "$candidate" ]] && standin="$candidate"
done
if [[ "${ZENDARO_BENCH_SIGNED_OUT:-0}" != 1 ]]; then
  if [[ -n "$standin" ]] && ZENDARO_STANDIN_BIN="$standin" ASAN_OPTIONS="detect_leaks=0" \
    "$root/scripts/hosted-up" --dir "$work/standin" --port free --config "$root/hosted/tests/standin.test.json" >/dev/null; then
    set -a
    # shellcheck disable=SC1091
    . "$work/standin/hosted.env"
    set +a
  else
    echo "[bench] no hosted stand-in: measuring signed out"
  fi
fi
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/dashboard-open/measure.py" "$app" "$work" 2>/dev/null
