# Sourced by the benchmarks that time the web app's pure modules under Vitest's bench mode (Node
# cannot load the TypeScript itself). Sets $root and $work (removed on exit) and provides
# run_vitest_bench PATTERN, which leaves Vitest's report in $work/bench.json, and
# run_testhost_measure FILTER, a *.measure.test.ts file against a test host of its own (stopped by
# its pid on exit), which writes its own figures to $work/measure.json.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run_vitest_bench() {
  (cd "$root/ui" && npx vitest bench --run --dir bench "$1" --outputJson "$work/bench.json" >"$work/vitest.log" 2>&1) || {
    cat "$work/vitest.log"
    exit 1
  }
}

# The measure files talk to the host over its WebSocket with ZENDARO_BENCH_HOST_PORT and _TOKEN.
run_testhost_measure() { testhost_then run_vitest_measure "$1"; }

run_vitest_measure() {
  (cd "$root/ui" && ZENDARO_BENCH_OUT="$work/measure.json" \
    npx vitest run --config vitest.standin.config.ts "bench/$1" >"$work/vitest.log" 2>&1) || {
    cat "$work/vitest.log"
    exit 1
  }
}

testhost_then() {
  local host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
  [[ -x "$host" ]] || { echo "no $host (make bench builds it)"; exit 1; }
  local home="$work/home"
  mkdir -p "$home"
  local token
  token="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    "$host" --port 0 --token "$token" >"$work/host.log" 2>&1 &
  host_pid=$!
  trap 'kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
  local port=""
  for _ in $(seq 1 100); do
    port="$(sed -nE 's#.*listening on http://127\.0\.0\.1:([0-9]+).*#\1#p' "$work/host.log" | head -1)"
    [[ -n "$port" ]] && break
    sleep 0.1
  done
  [[ -n "$port" ]] || { cat "$work/host.log"; echo "the test host did not listen"; exit 1; }
  # Node 20 has its WebSocket client behind a flag.
  ZENDARO_BENCH_HOST_PORT="$port" ZENDARO_BENCH_HOST_TOKEN="$token" \
    NODE_OPTIONS="${NODE_OPTIONS:-} --experimental-websocket --no-warnings" "$1" "$2"
}
