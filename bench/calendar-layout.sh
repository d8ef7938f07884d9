#!/usr/bin/env bash
# The calendar's planning geometry and project tones under Vitest's bench mode: layoutPlanItems and
# plannedMinutesOfDay over a year of scheduled tasks (5,000) for a day and a week, timeFrame for a
# week, resolvePlanOverlap against 40 items of a day, projectTones cold and cached; each printed
# beside one 16 ms frame (goal: within a frame). Then the session cards: layoutSessionCards for a
# week of 600 sessions and enrichSessions with 400 notes, beside the same frame.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench calendarLayout
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    for b in group["benchmarks"]:
        print(f"  {b['name']:<32} {b['median']:9.4f} ms median, {b['min']:9.4f} ms fastest"
              f" ({b['median'] / FRAME_MS:.4f} of a {FRAME_MS:.0f} ms frame)")
        figure(f"calendar {b['name']}", b["median"], FRAME_MS, unit="ms")
PY
# In the test host: navigating to the calendar in Week view to its cards drawn, beside 100 ms.
# Needs the test host and the hosted stand-in (make native-test or make bench builds them).
build=""
for candidate in "$root/build-bench" "$root/build-test"; do
  [[ -z "$build" && -x "$candidate/zendaro-testhost" && -x "$candidate/hosted/standin/zendaro-hosted-standin" ]] && build="$candidate"
done
if [[ -z "$build" ]]; then
  echo "[bench] no test host and stand-in built: the calendar's open time is not measured"
  exit 0
fi
. "$root/bench/standin.sh"
standin_up "$build/hosted/standin/zendaro-hosted-standin"
ZENDARO_TESTHOST="$build/zendaro-testhost" ZENDARO_E2E_OUTPUT="$work/e2e-output" \
  node --experimental-websocket --no-warnings "$root/bench/calendar-open/measure.mjs"
