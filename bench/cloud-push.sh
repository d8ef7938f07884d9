#!/usr/bin/env bash
# The push engine: 10,000 changed time entries through forced runs of 200, the native commands
# answered by a test host and the rows written to a private stand-in, against bare 200-row REST
# upserts of the same rows from Node. Prints the ratio (goal <= 3) and the share of the engine's
# time spent reading local snapshots (one whole snapshot per run).
. "$(dirname "${BASH_SOURCE[0]}")/standin_engine_bench.sh"
run_standin_engine_bench cloud-push bench/cloudPush
PYTHONPATH="$root/bench" python3 - "$out" <<'PY'
import json, sys
from figures import figure
r = json.load(open(sys.argv[1]))
ratio = r["engineMs"] / r["bareMs"]
share = r["snapshotMs"] / r["engineMs"]
print(f"  engine: {r['entries']} entries in {r['runs']} runs, {r['engineMs']:.0f} ms ({r['engineMs'] / r['runs']:.1f} ms a run)")
print(f"  snapshots: {r['snapshotMs']:.0f} ms, {share * 100:.1f}% of the engine's time; the last one {r['snapshotBytes'] / 1e6:.1f} MB")
print(f"  bare upserts, 200 rows a request: {r['bareMs']:.0f} ms")
print(f"  engine / bare upserts: {ratio:.2f} (goal <= 3)")
figure("cloud push engine / bare 200-row upserts", ratio, 3)
PY
