#!/usr/bin/env bash
# Bridge round trips over the test host's WebSocket from Node, against a bare echo server.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
host="$root/build-bench/zendaro-testhost"
[[ -x "$host" ]] || { echo "no $host (make bench builds it)"; exit 1; }
exec node --experimental-websocket --no-warnings "$root/bench/ipc/ipc.mjs" "$host"
