#!/usr/bin/env bash
# The rhythm portrait in headless Chromium through the test host, over a month of tracked days:
# portraitImage alone (its page performance measure, fonts already loaded) and from the click on
# Share to the drawn preview, 30 rounds each, median and p95 printed beside one 16 ms frame.
# ZENDARO_TESTHOST picks the test host (default build-bench, else build-test); needs the hosted
# stand-in, started here on a free port.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
host="${ZENDARO_TESTHOST:-}"
for candidate in "$root/build-bench/zendaro-testhost" "$root/build-test/zendaro-testhost"; do
  [[ -z "$host" && -x "$candidate" ]] && host="$candidate"
done
[[ -n "$host" ]] || { echo "no zendaro-testhost (make bench builds it)"; exit 1; }
standin=""
for candidate in "$root/build-bench/hosted/standin/zendaro-hosted-standin" "$root/build-test/hosted/standin/zendaro-hosted-standin"; do
  [[ -z "$standin" && -x "$candidate" ]] && standin="$candidate"
done
[[ -n "$standin" ]] || { echo "no hosted stand-in built"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-rhythm-portrait.XXXXXX")"
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
ZENDARO_STANDIN_BIN="$standin" ASAN_OPTIONS="detect_leaks=0" \
  "$root/scripts/hosted-up" --dir "$work/standin" --port free --config "$root/hosted/tests/standin.test.json" >/dev/null
set -a
# shellcheck disable=SC1091
. "$work/standin/hosted.env"
set +a
cd "$root/tests/e2e"
ZENDARO_TESTHOST="$host" ZENDARO_E2E_OUTPUT="$work/output" \
  node --experimental-websocket --no-warnings "$root/bench/rhythm-portrait/measure.mjs"
