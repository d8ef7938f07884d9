#!/usr/bin/env bash
# The leaderboard's work on the dashboard's thread, under Vitest's bench mode: leaderboardWeekSums
# over two weeks of a heavy user's records (60 sessions a day) and one keystroke of the country
# search over the 249 labels; each printed beside one 16 ms frame. Then the page's first draw of a
# cached board of ten places and the user's own row (React into jsdom), beside 100 ms; and the
# same first draw in Chromium over the test host (the figure the goal is held to).
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
run_vitest_bench leaderboard
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
FRAME_MS = 16.0
DRAW_MS = 100.0
for b in (b for f in report["files"] for g in f["groups"] for b in g["benchmarks"]):
    median, p99 = b["median"], b["p99"]
    if b["name"].startswith("first draw"):
        print(f"  {b['name']:<52} {median:9.2f} ms median, {p99:9.2f} ms p99 (goal {DRAW_MS:.0f} ms)")
        figure(f"leaderboard page: {b['name']}", p99, DRAW_MS, unit="ms")
        continue
    print(f"  {b['name']:<52} {median * 1000:9.2f} us median, {p99 * 1000:9.2f} us p99"
          f" ({median / FRAME_MS * 100:.3f} % of a {FRAME_MS:.0f} ms frame)")
    figure(f"leaderboard: {b['name']}", p99, FRAME_MS, unit="ms")
PY

# Second part, in Chromium over the test host signed in through the hosted stand-in: the page's
# first draw of a cached board (ten places and the user's own slot) after a press of "This week".
host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
[[ -x "$host" ]] || host="$root/build-test/zendaro-testhost"
[[ -x "$host" ]] || { echo "no zendaro-testhost in build-bench or build-test"; exit 1; }
. "$root/bench/standin.sh"
standin="$(standin_bin)"
[[ -n "$standin" ]] || { echo "no hosted stand-in built (the board needs a signed-in dashboard)"; exit 1; }
[[ -d "$root/tests/e2e/node_modules" ]] || { echo "no tests/e2e/node_modules (npm ci there)"; exit 1; }
standin_up "$standin"
echo "leaderboard page (test host: ${host#"$root"/})"
ZENDARO_TESTHOST="$host" ZENDARO_E2E_OUTPUT="$work/output" \
  node --experimental-websocket --no-warnings "$root/bench/leaderboard/page.mjs" 2>"$work/page.log" | tail -1 >"$work/page.json" || {
  cat "$work/page.log"
  exit 1
}
PYTHONPATH="$root/bench" python3 - "$work/page.json" <<'PY'
import json, statistics, sys
from figures import figure
r = json.load(open(sys.argv[1]))
GOAL_MS = 100.0
samples = r["cached"]
median = statistics.median(samples)
p90 = sorted(samples)[int(len(samples) * 0.9) - 1]
print(f"  first draw of a cached board ({r['others']} others, ten places and the own slot): {median:7.1f} ms median, "
      f"{min(samples):7.1f} fastest, {p90:7.1f} p90 ({len(samples)} presses) beside {GOAL_MS:.0f} ms")
print(f"  first open of the page, relay reads included: {r['firstOpen']:7.1f} ms")
figure("leaderboard page in the test host: first draw of a cached board (median)", median, GOAL_MS, unit="ms")
PY
