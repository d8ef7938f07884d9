#!/usr/bin/env bash
# The calendar page's benchmark. First part, the tasks board: with a year of tasks (5,000, a third
# done) in the store, the time from navigating the dashboard to "board" until its cards are drawn,
# in Chromium over the test host (signed in through the hosted stand-in), cold and warm, to each
# column's first screen of cards (the goal, 100 ms) and to every card (printed beside it). ZENDARO_BENCH_TESTHOST picks another test host build.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
[[ -x "$host" ]] || host="$root/build-test/zendaro-testhost"
[[ -x "$host" ]] || { echo "no zendaro-testhost in build-bench or build-test"; exit 1; }
. "$root/bench/standin.sh"
standin="$(standin_bin)"
[[ -n "$standin" ]] || { echo "no hosted stand-in built (the board needs a signed-in dashboard)"; exit 1; }
[[ -d "$root/tests/e2e/node_modules" ]] || { echo "no tests/e2e/node_modules (npm ci there)"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-calendar-page.XXXXXX")"
standin_up "$standin"
echo "tasks board (test host: ${host#"$root"/})"
ZENDARO_TESTHOST="$host" ZENDARO_E2E_OUTPUT="$work/output" \
  node --experimental-websocket --no-warnings "$root/bench/calendar-page/board.mjs" 2>"$work/board.log" | tail -1 >"$work/board.json" || {
  cat "$work/board.log"
  exit 1
}
PYTHONPATH="$root/bench" python3 - "$work/board.json" <<'PY'
import json, statistics, sys
from figures import figure
r = json.load(open(sys.argv[1]))
GOAL_MS = 100.0
print(f"  {r['tasks']} tasks stored, {r['listed']} listed by get_tasks_local (open, and done in the last 14 days)")
for name in ("cold", "warm"):
    for key, what in ((name, "first screen of cards"), (f"{name}All", "every card")):
        samples = r[key]
        median = statistics.median(samples)
        print(f"  {name:<4} navigate to {what:<21} drawn: {median:8.1f} ms median, {min(samples):8.1f} ms fastest, "
              f"{max(samples):8.1f} ms slowest ({len(samples)} runs) beside {GOAL_MS:.0f} ms")
    figure(f"tasks board, {r['listed']} cards, navigate to first screen drawn ({name}, median)",
           statistics.median(r[name]), GOAL_MS, unit="ms")
PY

echo "calendar page (test host: ${host#"$root"/})"
ZENDARO_TESTHOST="$host" ZENDARO_E2E_OUTPUT="$work/output" \
  node --experimental-websocket --no-warnings "$root/bench/calendar-page/week.mjs" 2>"$work/week.log" | tail -1 >"$work/week.json" || {
  cat "$work/week.log"
  exit 1
}
PYTHONPATH="$root/bench" python3 - "$work/week.json" <<'PY'
import json, statistics, sys
from figures import figure
r = json.load(open(sys.argv[1]))
GOAL_MS = 100.0
print(f"  {r['tasks']} tasks stored ({r['listed']} listed), a week of {r['sessions']} sessions drawn as {r['cards']} cards")
for key, what in (("week", "navigate to Week view, cards and totals drawn"), ("board", "Board view, first screen of cards drawn")):
    samples = r[key]
    median = statistics.median(samples)
    print(f"  {what:<46} {median:8.1f} ms median, {min(samples):8.1f} ms fastest, {max(samples):8.1f} ms slowest "
          f"({len(samples)} runs) beside {GOAL_MS:.0f} ms")
    figure(f"calendar page, {what} (median)", median, GOAL_MS, unit="ms")
PY
