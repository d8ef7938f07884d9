#!/usr/bin/env bash
# Run with bash by bench/<name>.sh (not executable itself: run-bench runs every executable script).
# Runs bench/<name>/measure.py against the desktop program, signed in against the hosted stand-in
# on a free port (the page script points the app at it), in Xvfb on a private session bus.
# ZENDARO_BENCH_APP picks another build of the program.
set -euo pipefail
name="$1"
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="${ZENDARO_BENCH_APP:-$root/build-bench/zendaro}"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
for tool in xvfb-run dbus-run-session xdotool gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-$name.XXXXXX")"
# The stand-in's database cluster runs as another user and needs its way into the folder.
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
standin=""
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build-test/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$standin" && -x "$candidate" ]] && standin="$candidate"
done
[[ -n "$standin" ]] || { echo "no hosted stand-in build: a signed-out session would stop at once"; exit 1; }
ZENDARO_STANDIN_BIN="$standin" ASAN_OPTIONS="detect_leaks=0" \
  "$root/scripts/hosted-up" --dir "$work/standin" --port free --config "$root/hosted/tests/standin.test.json" >/dev/null
set -a
# shellcheck disable=SC1091
. "$work/standin/hosted.env"
set +a
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/$name/measure.py" "$app" "$work" 2>/dev/null
