#!/usr/bin/env bash
# Today's timeline model (buildDayTimeline) of a busy day, 40 sessions and 400 app rows, under
# Vitest's bench mode, printed beside one 16 ms frame (goal: within a frame).
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench dayTimeline
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    for b in group["benchmarks"]:
        print(f"  {b['name']:<32} {b['median']:8.3f} ms median, {b['min']:8.3f} ms fastest"
              f" ({b['median'] / FRAME_MS:.3f} of a {FRAME_MS:.0f} ms frame)")
        if b["name"] == "buildDayTimeline":
            figure("day timeline of a busy day", b["median"], FRAME_MS, unit="ms")
PY
