#!/usr/bin/env bash
# Checkpoint lateness of a real tracked session in the desktop program, signed in against the
# hosted stand-in on a free port, main window hidden (ZENDARO_BENCH_HIDDEN s, 600), then shown
# (ZENDARO_BENCH_SHOWN s, 120), in Xvfb. ZENDARO_BENCH_APP picks another build of the program.
set -euo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/signed_in_desktop.sh" tracking-ticks
