#!/usr/bin/env bash
# CPU of the desktop program and its WebKit processes in a real tracked session, signed in against
# the hosted stand-in on a free port: tracking with main hidden (widget shown, then off), with the
# popup shown, and not tracking, ZENDARO_BENCH_SPAN s (300) each after ZENDARO_BENCH_SETTLE s (30) of
# settling, the median of ZENDARO_BENCH_ROUNDS rounds (3), beside a bare WebKitGTK page with a 1 s
# interval; in Xvfb, in % of one core. ZENDARO_BENCH_APP picks another build of the program.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
minimal="$root/build-bench/bench_desktop_minimal"
mkdir -p "$root/build-bench"
# shellcheck disable=SC2046
gcc -O2 -o "$minimal" "$root/bench/desktop/minimal_webview.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
ZENDARO_BENCH_FLOOR="$minimal" exec bash "$root/bench/signed_in_desktop.sh" tracking-cpu
