#!/usr/bin/env bash
# The pull engine, first part of the sync figures: 10,000 hosted time entries pulled through the
# engine (pages of 200, one native apply) with the native commands answered by a test host, against
# bare 200-row pages of the same pull function from Node. Prints the ratio (goal <= 2) and the cost
# of a loop step (an unforced push and a pull) with nothing to do.
. "$(dirname "${BASH_SOURCE[0]}")/standin_engine_bench.sh"
run_standin_engine_bench cloud-sync bench/cloudSync
PYTHONPATH="$root/bench" python3 - "$out" <<'PY'
import json, sys
from figures import figure
r = json.load(open(sys.argv[1]))
ratio = r["engineMs"] / r["bareMs"]
print(f"  engine: {r['entries']} entries in {r['pages']} pages and one apply, {r['engineMs']:.0f} ms (apply {r['applyMs']:.0f} ms)")
print(f"  bare pull-function pages of 200 from Node: {r['bareMs']:.0f} ms")
print(f"  engine / bare pages: {ratio:.2f} (goal <= 2)")
print(f"  loop step with nothing to do: {r['idleStepMs']:.1f} ms (median of {r['idleSteps']})")
figure("cloud pull engine / bare 200-row pull pages", ratio, 2)
PY
