#!/usr/bin/env bash
# What the check-ins and the coach moments add to the main window's tick, under Vitest's bench
# mode: one pass of the check-in rule and the coach moments at a change of the live second,
# against one buildLiveSnapshot pass (the tick's own work); prints both times and their ratio.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench remindersTick
python3 - "$work/bench.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
marks = {b["name"]: b for f in report["files"] for g in f["groups"] for b in g["benchmarks"]}
for name, b in marks.items():
    print(f"  {name:<30} {b['median'] * 1000:9.2f} us median, {b['p99'] * 1000:9.2f} us p99 ({b['sampleCount']} runs)")
rules = marks["check-ins and coach moments"]
snapshot = marks["buildLiveSnapshot"]
print(f"  check-ins and coach / buildLiveSnapshot: {rules['median'] / snapshot['median']:.2f} by median,"
      f" {rules['p99'] / snapshot['p99']:.2f} by p99")
PY
