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
