#!/usr/bin/env bash
# The dashboard home's figures (homeInsights of seven days, today's project slices and recent
# sessions) under Vitest's bench mode, against JSON.parse of the same replies (goal: at most 2).
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench dashboardHome
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    times = {b["name"]: b["median"] for b in group["benchmarks"]}
    fastest = {b["name"]: b["min"] for b in group["benchmarks"]}
    for name, ms in times.items():
        print(f"  {name:<28} {ms:8.3f} ms median, {fastest[name]:8.3f} ms fastest")
    ratio = times["home figures"] / times["JSON.parse of the replies"]
    steady = fastest["home figures"] / fastest["JSON.parse of the replies"]
    print(f"  ratio home figures / JSON.parse: {ratio:.2f} by median, {steady:.2f} by fastest run (goal <= 2)")
    figure("dashboard home figures / JSON.parse", ratio, 2)
PY
