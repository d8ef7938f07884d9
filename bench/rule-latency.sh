#!/usr/bin/env bash
# The reminders' one sender over the test host's WebSocket, under Vitest's bench mode: 200 rule
# decisions until the widget's "shown" ack and 200 until the host's notifier took the post, p50 and
# p99, each against its bare floor (a targeted emit and its echo; a bare show_notification round
# trip); goal: at most 1.5 by median.
. "$(dirname "${BASH_SOURCE[0]}")/vitest_bench.sh"
host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
[[ -x "$host" ]] || { echo "no $host (make bench builds it)"; exit 1; }
home="$work/home"
mkdir -p "$home"
token="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
  "$host" --port 0 --token "$token" >"$work/host.log" 2>&1 &
host_pid=$!
trap 'kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=""
for _ in $(seq 1 100); do
  port="$(sed -nE 's#.*listening on http://127\.0\.0\.1:([0-9]+).*#\1#p' "$work/host.log" | head -1)"
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || { cat "$work/host.log"; echo "the test host did not listen"; exit 1; }
export ZENDARO_BENCH_HOST_PORT="$port" ZENDARO_BENCH_HOST_TOKEN="$token"
# Node 20 has its WebSocket client behind a flag.
NODE_OPTIONS="${NODE_OPTIONS:-} --experimental-websocket --no-warnings" run_vitest_bench ruleLatency
PYTHONPATH="$root/bench" python3 - "$work/bench.json" <<'PY'
import json, sys
from figures import figure
report = json.load(open(sys.argv[1]))
marks = {b["name"]: b for f in report["files"] for g in f["groups"] for b in g["benchmarks"]}
for name, b in marks.items():
    print(f"  {name:<30} p50 {b['median']:8.3f} ms   p99 {b['p99']:8.3f} ms   ({b['sampleCount']} runs)")
for rule, bare, label in (('widget rule until "shown"', "bare emit and echo", "widget rule / bare emit and echo (p50)"),
                          ("desktop rule until posted", "bare show_notification", "desktop rule / bare show_notification (p50)")):
    ratio = marks[rule]["median"] / marks[bare]["median"]
    print(f"  {label}: {ratio:.2f}; by p99 {marks[rule]['p99'] / marks[bare]['p99']:.2f} (goal <= 1.5)")
    figure(label, ratio, 1.5)
PY
