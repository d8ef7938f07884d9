#!/usr/bin/env bash
# CPU of the desktop program and its WebKit processes with the desktop widget's click-through poll,
# on an X11 desktop with a compositor (openbox and xcompmgr in Xvfb), signed in against the hosted
# stand-in: the widget closed, shown with the pointer still away from it, shown with the pointer
# moving (xdotool) away from it, and with the pointer resting on the candle, each
# ZENDARO_BENCH_SPAN s (120) after ZENDARO_BENCH_SETTLE s (30), in % of one core, with the
# differences to the widget closed. ZENDARO_BENCH_APP picks another build (an older one to pair with).
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
for tool in openbox xcompmgr; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
exec bash "$root/bench/signed_in_desktop.sh" widget-poll
