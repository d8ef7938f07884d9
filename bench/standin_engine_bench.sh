# Sourced by the sync engines' benchmarks (not executable itself: run-bench runs every executable
# script). `run_standin_engine_bench NAME FILTER [EXTRA]` starts a private stand-in and 1 + EXTRA test hosts, runs
# the Vitest measure FILTER under vitest.standin.config.ts against both, and leaves its figures in
# "$out". Everything started is stopped by its process id on exit.
set -uo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

run_standin_engine_bench() {
  local name="$1" filter="$2"
  local host="${ZENDARO_BENCH_TESTHOST:-$root/build-bench/zendaro-testhost}"
  local bin="${ZENDARO_STANDIN_BIN:-}" candidate
  for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                   "$root"/build/hosted/standin/zendaro-hosted-standin; do
    [[ -z "$bin" && -x "$candidate" ]] && bin="$candidate"
  done
  [[ -n "$bin" ]] || { echo "[bench] build the gateway first (make bench)" >&2; exit 2; }
  [[ -x "$host" ]] || { echo "[bench] no $host (make bench builds it)" >&2; exit 2; }

  work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-$name-bench.XXXXXX")"
  chmod 0711 "$work"
  host_pids=()
  trap 'for pid in "${host_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
        "$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1; rm -rf "$work"' EXIT
  ZENDARO_STANDIN_BIN="$bin" "$root/scripts/hosted-up" --dir "$work/standin" --port free >/dev/null || exit 2
  set -a
  # shellcheck disable=SC1091
  . "$work/standin/hosted.env"
  set +a

  # The first host is ZENDARO_BENCH_HOST_*; with EXTRA more, the next ones are ZENDARO_BENCH_HOST2_* ...
  local extra="${3:-0}" n suffix home token port
  host_pids=()
  host_env=()
  for n in $(seq 1 $((1 + extra))); do
    suffix=""; [[ $n -gt 1 ]] && suffix="$n"
    home="$work/home$suffix"
    mkdir -p "$home"
    token="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" \
      XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
      "$host" --port 0 --token "$token" >"$work/host$suffix.log" 2>&1 &
    host_pids+=($!)
    port=""
    for _ in $(seq 1 100); do
      port="$(sed -nE 's#.*listening on http://127\.0\.0\.1:([0-9]+).*#\1#p' "$work/host$suffix.log" | head -1)"
      [[ -n "$port" ]] && break
      sleep 0.1
    done
    [[ -n "$port" ]] || { cat "$work/host$suffix.log"; echo "[bench] the test host did not listen" >&2; exit 1; }
    host_env+=("ZENDARO_BENCH_HOST${suffix}_PORT=$port" "ZENDARO_BENCH_HOST${suffix}_TOKEN=$token" "ZENDARO_BENCH${suffix:+_HOST$suffix}_DATA_HOME=$home/data")
  done

  out="$work/figures.json"
  (cd "$root/ui" && env "${host_env[@]}" \
    ZENDARO_BENCH_OUT="$out" NODE_OPTIONS="--experimental-websocket --no-warnings" \
    npx vitest run --config vitest.standin.config.ts "$filter" >"$work/vitest.log" 2>&1) || {
    cat "$work/vitest.log"; echo "--- test host log (last lines)"; tail -20 "$work/host.log"
    exit 1
  }
}
