#!/usr/bin/env bash
# The sync engines' figures on a private stand-in.
# First part: 10,000 hosted time entries pulled through the engine (pages of 200, one native apply)
# with the native commands answered by a test host, against bare 200-row pages of the same pull
# function from Node. Prints the ratio (goal <= 2) and the cost of a loop step (an unforced push and
# a pull) with nothing to do.
# Second part: two devices of one account. Host A pushes 10,000 changed time entries through the
# engine and host B pulls them through the engine, against the bare REST requests of the same rows
# from Node (200-row upserts, then pull-function pages of 200). Prints both ratios (goals <= 3 for
# the push, <= 2 for the pull).
. "$(dirname "${BASH_SOURCE[0]}")/standin_engine_bench.sh"
run_standin_engine_bench cloud-sync bench/cloudSync 2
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

d = json.load(open(sys.argv[1] + ".devices"))
push = d["pushMs"] / d["bareUpsertMs"]
pull = d["pullMs"] / d["barePagesMs"]
print(f"  two devices: A pushed {d['entries']} entries in {d['runs']} runs, {d['pushMs']:.0f} ms (snapshots {d['snapshotMs']:.0f} ms,"
      f" {d['snapshotMs'] / d['pushMs'] * 100:.1f}%); B pulled them in {d['pullMs']:.0f} ms (apply {d['applyMs']:.0f} ms)")
print(f"  bare: 200-row upserts {d['bareUpsertMs']:.0f} ms, pull-function pages of 200 {d['barePagesMs']:.0f} ms")
print(f"  A's push / bare upserts: {push:.2f} (goal <= 3)")
print(f"  B's pull / bare pages: {pull:.2f} (goal <= 2)")
figure("two devices: push engine / bare 200-row upserts", push, 3)
figure("two devices: pull engine / bare 200-row pull pages", pull, 2)
PY
