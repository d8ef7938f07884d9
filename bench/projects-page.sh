#!/usr/bin/env bash
# The projects workspace's per-row figures (tracked time, billable value, apps) for 500 projects over
# the dashboard-data benchmark's replies, for 28 days and for the year, under Vitest's bench mode.
# Prints the median and fastest times, the ratio of the per-row totals to one sumRecords pass over
# the same records (goal: at most 2: group once, never filter per row) and the 28-day figure beside
# one 16 ms frame.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench projectsPage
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
        print(f"  {name:<28} {ms:9.3f} ms median, {fastest[name]:9.3f} ms fastest")
    floor = times["sumRecords, one pass"]
    for name in ("per-row totals", "per-row totals and apps"):
        # The fastest runs are the ones least disturbed by other work on the machine.
        steady = fastest[name] / fastest["sumRecords, one pass"]
        goal = " (goal <= 2)" if name == "per-row totals" else ""
        print(f"  ratio {name} / sumRecords: {times[name] / floor:.2f} by median, {steady:.2f} by fastest run{goal}")
        if goal:
            figure(f"projects page {name}, {title.split(':')[0]} / sumRecords", times[name] / floor, 2)
    if title.startswith("28 days"):
        rows = times["per-row totals and apps"]
        print(f"  28 days, per-row totals and apps: {rows:.3f} ms beside a {FRAME_MS:.0f} ms frame ({rows / FRAME_MS:.3f} frames)")
PY
