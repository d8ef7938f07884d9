# Sourced by the benchmarks that time the web app's pure modules under Vitest's bench mode (Node
# cannot load the TypeScript itself). Sets $root and $work (removed on exit) and provides
# run_vitest_bench PATTERN, which leaves Vitest's report in $work/bench.json.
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
