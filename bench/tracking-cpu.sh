#!/usr/bin/env bash
# CPU of the desktop program and its WebKit processes in a real tracked session, signed in against
# the hosted stand-in on a free port: main window hidden, then shown, then not tracking, over
# ZENDARO_BENCH_SPAN s (120) each after ZENDARO_BENCH_SETTLE s (30) of settling, in Xvfb; in % of
# one core.
# ZENDARO_BENCH_APP picks another build of the program.
set -euo pipefail
exec "$(dirname "${BASH_SOURCE[0]}")/signed_in_desktop.sh" tracking-cpu
