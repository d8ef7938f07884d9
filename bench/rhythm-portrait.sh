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
. "$root/bench/standin.sh"
standin="$(standin_bin)"
[[ -n "$standin" ]] || { echo "no hosted stand-in built"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-rhythm-portrait.XXXXXX")"
standin_up "$standin"
cd "$root/tests/e2e"
ZENDARO_TESTHOST="$host" ZENDARO_E2E_OUTPUT="$work/output" \
  node --experimental-websocket --no-warnings "$root/bench/rhythm-portrait/measure.mjs"
