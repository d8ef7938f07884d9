#!/usr/bin/env bash
# Main's widget channel over the test host's WebSocket, 200 rounds timing in turn a delivery to the
# widget until its "shown" ack, a bare targeted emit and its echo between the same two bridge
# clients (goal: the delivery at most 1.5 times it by median), and a delivery to a window that is
# not there (answered at once, no 2 s wait).
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_testhost_measure widgetChannel
PYTHONPATH="$root/bench" python3 - "$work/measure.json" <<'PY'
import json, sys
from figures import figure
marks = {b["name"]: b for b in json.load(open(sys.argv[1]))["marks"]}
for name, b in marks.items():
    print(f"  {name:<30} p50 {b['median']:8.3f} ms   p99 {b['p99']:8.3f} ms   ({b['sampleCount']} runs)")
delivery = marks['delivery until "shown"']
bare = marks["bare emit and echo"]
ratio = delivery["median"] / bare["median"]
print(f"  ratio delivery / bare emit and echo: {ratio:.2f} by p50, {delivery['p99'] / bare['p99']:.2f} by p99 (goal <= 1.5)")
figure("widget delivery / bare emit and echo (p50)", ratio, 1.5)
missing = marks["delivery to a missing window"]
print(f"  a missing window answers in {missing['median']:.3f} ms p50, {missing['max']:.3f} ms at most (the 2000 ms wait is gone)")
figure("widget delivery to a missing window (max)", missing["max"], 2000, "<", "ms")
PY
