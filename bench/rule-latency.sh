#!/usr/bin/env bash
# The reminders' one sender over the test host's WebSocket: 200 rounds, each timing a rule decision
# until the widget's "shown" ack, a rule until the host's notifier took the post, and their bare
# floors (a targeted emit and its echo; a bare show_notification round trip) one after another;
# p50 and p99 of each; goal: at most 1.5 by median.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_testhost_measure ruleLatency
PYTHONPATH="$root/bench" python3 - "$work/measure.json" <<'PY'
import json, sys
from figures import figure
marks = {b["name"]: b for b in json.load(open(sys.argv[1]))["marks"]}
for name, b in marks.items():
    print(f"  {name:<30} p50 {b['median']:8.3f} ms   p99 {b['p99']:8.3f} ms   ({b['sampleCount']} runs)")
for rule, bare, label in (('widget rule until "shown"', "bare emit and echo", "widget rule / bare emit and echo (p50)"),
                          ("desktop rule until posted", "bare show_notification", "desktop rule / bare show_notification (p50)")):
    ratio = marks[rule]["median"] / marks[bare]["median"]
    print(f"  {label}: {ratio:.2f}; by p99 {marks[rule]['p99'] / marks[bare]['p99']:.2f} (goal <= 1.5)")
    figure(label, ratio, 1.5)
PY
