#!/usr/bin/env bash
# Hosted stand-in: a paged pull of 10,000 time entries and 200-row upserts through the gateway,
# against the same statements run directly with psql on the same cluster in the same run; then the
# same pull through the pull function against the table read.
set -uo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
bin="${ZENDARO_STANDIN_BIN:-}"
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$bin" && -x "$candidate" ]] && bin="$candidate"
done
[[ -n "$bin" ]] || { echo "[bench] build the gateway first (make bench)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-hosted-bench.XXXXXX")"
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1; rm -rf "$work"' EXIT
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
ZENDARO_STANDIN_BIN="$bin" "$root/scripts/hosted-up" --dir "$work/standin" --port "$port" >/dev/null || exit 2
set -a
. "$work/standin/hosted.env"
set +a
node "$root/bench/hosted-bench.mjs"
