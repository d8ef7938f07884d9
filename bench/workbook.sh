#!/usr/bin/env bash
# The workbook's day model of a heavy day (40 sessions, 3,000 app segments over the day and its
# neighbours, 300 notes) under Vitest's bench mode: buildWorkbookDay, buildTimesheetRows and
# timesheetCsv, printed beside one 16 ms frame (goal: all three within a frame). Then, in the test
# host with Chromium, the time from the "calendar/edit" route to that day's drawn timeline.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench workbook
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    for b in group["benchmarks"]:
        print(f"  {b['name']:<20} {b['median']:8.3f} ms median, {b['min']:8.3f} ms fastest"
              f" ({b['median'] / FRAME_MS:.3f} of a {FRAME_MS:.0f} ms frame)")
        if b["name"] == "all three":
            figure("workbook day model, CSV included, heavy day", b["median"], FRAME_MS, unit="ms")
PY

# The route to the drawn timeline, in the test host with Chromium and a hosted stand-in for the
# account the dashboard opens for.
# The release test host when make bench built one, else the sanitized test build's (slower).
testhost="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
[[ -x "$testhost" ]] || testhost="$root/build-test/zendaro-testhost"
. "$root/bench/standin.sh"
standin="$(standin_bin)"
if [[ ! -x "$testhost" || -z "$standin" || ! -d "$root/tests/e2e/node_modules" ]]; then
  echo "route to drawn timeline: not measured (needs a zendaro-testhost and the stand-in in build-bench or build-test, and tests/e2e's npm ci)"
  exit 0
fi
standin_up "$standin"
echo "route to drawn timeline (test host: ${testhost#"$root"/})"
ZENDARO_TESTHOST="$testhost" ZENDARO_E2E_OUTPUT="$work/e2e-output" \
  node --experimental-websocket --no-warnings "$root/bench/workbook/route.mjs" 2>"$work/route.log" | grep '^route ' || {
  cat "$work/route.log"
  echo "route to drawn timeline: not measured (the run in the test host failed)"
}
