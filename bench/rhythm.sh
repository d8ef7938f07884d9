#!/usr/bin/env bash
# The Your rhythm page's engine (rhythmFacts, choosePersona, weekGlance) over 28 days of a heavy
# profile, under Vitest's bench mode, against JSON.parse of the same replies (goal: at most 2),
# printed beside one 16 ms frame.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench rhythm
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    times = {b["name"]: b["median"] for b in group["benchmarks"]}
    fastest = {b["name"]: b["min"] for b in group["benchmarks"]}
    for name, ms in times.items():
        print(f"  {name:<28} {ms:9.3f} ms median, {fastest[name]:9.3f} ms fastest")
    floor = times["JSON.parse of the replies"]
    engine = times["rhythm page engine"]
    print(f"  ratio engine / JSON.parse: {engine / floor:.2f} by median, "
          f"{fastest['rhythm page engine'] / fastest['JSON.parse of the replies']:.2f} by fastest run (goal <= 2)")
    print(f"  engine: {engine:.3f} ms beside a {FRAME_MS:.0f} ms frame ({engine / FRAME_MS:.2f} frames)")
    figure("rhythm page engine, 28 days / JSON.parse", engine / floor, 2)
PY
