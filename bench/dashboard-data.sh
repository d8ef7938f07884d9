#!/usr/bin/env bash
# The dashboard's pure data layer over a year of synthetic replies (~3,000 time entries, ~35,000 app
# rows) and over 28 days of them, under Vitest's bench mode (Node cannot load the TypeScript
# itself): buildSessionRecords, sumRecords, dailySeries, weekdayHourMatrix, mergeAppMinutes.
# Prints the median and fastest times, the ratio of all five to JSON.parse of the same replies (the bridge's
# own floor; goal: at most 2) and the 28-day figure beside one 16 ms frame.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench dashboardData
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    title = group["fullName"].split(" > ", 1)[-1]
    times = {b["name"]: b["median"] for b in group["benchmarks"]}
    fastest = {b["name"]: b["min"] for b in group["benchmarks"]}
    print(title)
    for name, ms in times.items():
        print(f"  {name:<28} {ms:9.2f} ms median, {fastest[name]:9.2f} ms fastest")
    floor = times["JSON.parse of the replies"]
    total = times["all five"]
    # The fastest runs are the ones least disturbed by other work on the machine.
    steady = fastest["all five"] / fastest["JSON.parse of the replies"]
    print(f"  ratio all five / JSON.parse: {total / floor:.2f} by median, {steady:.2f} by fastest run (goal <= 2)")
    figure(f"dashboard data layer, {title.split(':')[0]} / JSON.parse", total / floor, 2)
    if title.startswith("28 days"):
        print(f"  28 days, all five: {total:.2f} ms beside a {FRAME_MS:.0f} ms frame ({total / FRAME_MS:.2f} frames)")
PY
