#!/usr/bin/env bash
# Download + verify of a 256 MiB package on loopback: the app's updater against `curl -o` then
# `minisign -V` of the same file from the same server, in the same run. Prints both times, their
# ratio (goal <= 1.5) and the updater's peak RSS growth (goal <= 16 MiB: the package is streamed).
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
program="$root/build-bench/bench/updater_download"
[[ -x "$program" ]] || { echo "no $program (make bench builds it)"; exit 1; }
for tool in curl minisign node python3; do command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }; done
mib="${ZENDARO_BENCH_UPDATE_MIB:-256}"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/package"
printf 'old' > "$work/Zendaro.AppImage"
mkfifo "$work/hold"
node "$root/bench/updater/serve.mjs" "$work/package" < "$work/hold" > "$work/served.json" &
server_pid=$!
exec 3> "$work/hold"
for _ in $(seq 600); do [[ -s "$work/served.json" ]] && break; sleep 0.1; done
[[ -s "$work/served.json" ]] || { echo "the stand-in did not start"; exit 1; }
field() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$work/served.json" "$1"; }
url="$(field url)"; key="$(field key)"; pub="$(field pub)"; signed="$(field path)"; package_url="$(field packageUrl)"

now() { date +%s.%N; }
start="$(now)"
curl -s -o "$work/curl.AppImage" "$package_url"
minisign -V -q -p "$pub" -x "$signed.minisig" -m "$work/curl.AppImage"
peer="$(python3 -c "print(f'{$(now) - $start:.3f}')")"

# The updater logs its own lines first; the figures are the last one.
read -r ours rss_kib < <("$program" "$url" "$key" "$work/Zendaro.AppImage" | tail -n1)
exec 3>&-
PYTHONPATH="$root/bench" python3 - "$mib" "$ours" "$peer" "$rss_kib" <<'PY'
import sys
from figures import figure
mib, ours, peer, rss = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
print(f"updater download+verify of {mib} MiB: {ours:.3f} s")
print(f"curl -o + minisign -V:            {peer:.3f} s")
print(f"ratio: {ours / peer:.2f} (goal <= 1.5)")
print(f"peak RSS growth: {rss / 1024:.1f} MiB (goal <= 16)")
figure("updater download+verify / curl + minisign", ours / peer, 1.5)
figure("updater peak RSS growth", rss / 1024, 16, unit="MiB")
PY
