#!/usr/bin/env bash
# The Time reports and Focus & productivity pages' pure work under Vitest's bench mode: the report's
# figures with the panels' series over a month, and the concept score with 28 days of app visits,
# each against JSON.parse of the same replies (goal: at most 2). The pages' loads through the
# registry are bench_report_pages.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench reportPages
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
for group in (g for f in report["files"] for g in f["groups"]):
    title = group["fullName"].split(" > ", 1)[-1]
    print(title)
    times = {b["name"]: b["median"] for b in group["benchmarks"]}
    fastest = {b["name"]: b["min"] for b in group["benchmarks"]}
    for name, ms in times.items():
        print(f"  {name:<28} {ms:8.3f} ms median, {fastest[name]:8.3f} ms fastest")
    work = next(name for name in times if name != "JSON.parse of the replies")
    ratio = times[work] / times["JSON.parse of the replies"]
    steady = fastest[work] / fastest["JSON.parse of the replies"]
    print(f"  ratio {work} / JSON.parse: {ratio:.2f} by median, {steady:.2f} by fastest run (goal <= 2)")
    figure(f"{title.split(':')[0]}: {work} / JSON.parse", ratio, 2)
PY
