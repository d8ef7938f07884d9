#!/usr/bin/env bash
# The pull engine, first part of the sync figures: 10,000 hosted time entries pulled through the
# engine (pages of 200, one native apply) with the native commands answered by a test host, against
# bare 200-row pages of the same pull function from Node. Prints the ratio (goal <= 2) and the cost
# of a loop step (an unforced push and a pull) with nothing to do.
set -uo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
bin="${ZENDARO_STANDIN_BIN:-}"
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$bin" && -x "$candidate" ]] && bin="$candidate"
done
[[ -n "$bin" ]] || { echo "[bench] build the gateway first (make bench)" >&2; exit 2; }
[[ -x "$host" ]] || { echo "[bench] no $host (make bench builds it)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-cloud-sync-bench.XXXXXX")"
chmod 0711 "$work"
host_pid=""
cleanup() {
  [[ -n "$host_pid" ]] && { kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; }
  "$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
ZENDARO_STANDIN_BIN="$bin" "$root/scripts/hosted-up" --dir "$work/standin" --port free >/dev/null || exit 2
set -a
# shellcheck disable=SC1091
. "$work/standin/hosted.env"
set +a

home="$work/home"
mkdir -p "$home"
token="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
  "$host" --port 0 --token "$token" >"$work/host.log" 2>&1 &
host_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -nE 's#.*listening on http://127\.0\.0\.1:([0-9]+).*#\1#p' "$work/host.log" | head -1)"
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || { cat "$work/host.log"; echo "[bench] the test host did not listen" >&2; exit 1; }

out="$work/figures.json"
(cd "$root/ui" && ZENDARO_BENCH_HOST_PORT="$port" ZENDARO_BENCH_HOST_TOKEN="$token" ZENDARO_BENCH_DATA_HOME="$home/data" \
  ZENDARO_BENCH_OUT="$out" NODE_OPTIONS="--experimental-websocket --no-warnings" \
  npx vitest run --config vitest.standin.config.ts bench/cloudSync >"$work/vitest.log" 2>&1) || {
  cat "$work/vitest.log"
  exit 1
}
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
