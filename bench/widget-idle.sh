#!/usr/bin/env bash
# CPU of the desktop program and its WebKit processes with the desktop widget on an X11 desktop
# with a compositor (openbox and xcompmgr in Xvfb), signed in against the hosted stand-in on a free
# port: no widget, the widget unlit, lit (its flame flickering) and lit with reduced motion, each
# ZENDARO_BENCH_SPAN s (120) after ZENDARO_BENCH_SETTLE s (30), in % of one core, with each one's
# difference to the same session without the widget. ZENDARO_BENCH_APP picks another build.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
for tool in openbox xcompmgr; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
exec bash "$root/bench/signed_in_desktop.sh" widget-idle
