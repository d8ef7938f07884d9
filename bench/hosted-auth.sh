#!/usr/bin/env bash
# Hosted stand-in auth: password sign-ins (bcrypt cost 10) and refresh grants per second through
# the gateway, and a refresh against a bare SELECT 1 round trip through the same gateway.
set -uo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
bin="${ZENDARO_STANDIN_BIN:-}"
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$bin" && -x "$candidate" ]] && bin="$candidate"
done
[[ -n "$bin" ]] || { echo "[bench] build the gateway first (make bench)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-hosted-auth-bench.XXXXXX")"
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1; rm -rf "$work"' EXIT
# The benchmark itself would trip the per-minute limits.
cat > "$work/limits.json" <<'JSON'
{"auth": {"bcrypt_cost": 10, "rate_token": 1000000, "rate_refresh": 1000000}}
JSON
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
ZENDARO_STANDIN_BIN="$bin" "$root/scripts/hosted-up" --dir "$work/standin" --port "$port" --config "$work/limits.json" >/dev/null || exit 2
set -a
. "$work/standin/hosted.env"
set +a
node "$root/bench/hosted-auth-bench.mjs"
