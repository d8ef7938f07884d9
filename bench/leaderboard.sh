#!/usr/bin/env bash
# The leaderboard's work on the dashboard's thread, under Vitest's bench mode: leaderboardWeekSums
# over two weeks of a heavy user's records (60 sessions a day) and one keystroke of the country
# search over the 249 labels; each printed beside one 16 ms frame. Then the page's first draw of a
# cached board of ten places and the user's own row (React into jsdom), beside 100 ms.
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
