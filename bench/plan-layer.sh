#!/usr/bin/env bash
# The calendar's plan layer. Under Vitest's bench mode: one pointer move of a dragged card against 40
# items of a day (moveRange, resizeRangeEnd and resolvePlanOverlap, the gesture step around them, and
# the covers and texts of 40 cards the layer works out again to draw it), each beside one 16 ms
# frame. Then in Chromium over the test host with a year of tasks (5,000) in the store: a card
# dragged down two hours and back, each pointer move's work until the card's new place is committed
# and laid out (median and 95th percentile beside the 16 ms frame), and the frame intervals seen.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench planLayer
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
for group in (g for f in report["files"] for g in f["groups"]):
    print(group["fullName"].split(" > ", 1)[-1])
    for b in group["benchmarks"]:
        print(f"  {b['name']:<38} {b['median']:9.4f} ms median, {b['min']:9.4f} ms fastest"
              f" ({b['median'] / FRAME_MS:.4f} of a {FRAME_MS:.0f} ms frame)")
        figure(f"plan layer, one pointer move: {b['name']}", b["median"], FRAME_MS, unit="ms")
PY
build=""
for candidate in "$root/build-bench" "$root/build-test"; do
  [[ -z "$build" && -x "$candidate/zendaro-testhost" && -x "$candidate/hosted/standin/zendaro-hosted-standin" ]] && build="$candidate"
done
if [[ -z "$build" ]]; then
  echo "[bench] no test host and stand-in built: the plan layer's drag is not measured"
  exit 0
fi
[[ -d "$root/tests/e2e/node_modules" ]] || { echo "no tests/e2e/node_modules (npm ci there)"; exit 1; }
. "$root/bench/standin.sh"
standin_up "$build/hosted/standin/zendaro-hosted-standin"
echo "plan layer drag (test host: ${build#"$root"/}/zendaro-testhost)"
ZENDARO_TESTHOST="$build/zendaro-testhost" ZENDARO_E2E_OUTPUT="$work/e2e-output" \
  node --experimental-websocket --no-warnings "$root/bench/plan-layer/drag.mjs" 2>"$work/drag.log" | tail -1 >"$work/drag.json" || {
  cat "$work/drag.log"
  exit 1
}
PYTHONPATH="$root/bench" python3 - "$work/drag.json" <<'PY'
import json, statistics, sys
from figures import figure
r = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
work = sorted(r["work"])
frames = sorted(r["frames"])
if not work:
    print("  no pointer move redrew the card")
    sys.exit(1)
p95 = lambda xs: xs[min(len(xs) - 1, int(round(0.95 * (len(xs) - 1))))]
print(f"  {r['tasks']} tasks stored; {r['moves']} pointer moves, {len(work)} of them redrew the card")
print(f"  move to card committed and laid out: {statistics.median(work):7.2f} ms median, {p95(work):7.2f} ms p95, "
      f"{work[-1]:7.2f} ms slowest, beside a {FRAME_MS:.0f} ms frame")
if frames:
    print(f"  animation frames while dragging:     {statistics.median(frames):7.2f} ms median, {p95(frames):7.2f} ms p95, "
          f"{frames[-1]:7.2f} ms longest ({len(frames)} frames)")
figure("plan layer drag, a year of tasks: pointer move to card drawn (median)", statistics.median(work), FRAME_MS, unit="ms")
figure("plan layer drag, a year of tasks: pointer move to card drawn (p95)", p95(work), FRAME_MS, unit="ms")
PY
