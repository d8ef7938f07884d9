#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes with the widget's pointer poll, on an X11
desktop with a compositor (openbox and xcompmgr, started and stopped by process id). A fresh
account of the hosted stand-in, signed in from the keyring and onboarded; main closed to the tray.
States, each ZENDARO_BENCH_SPAN s (120) after ZENDARO_BENCH_SETTLE s (30):
  - the widget closed (its preference off), the pointer still;
  - the widget shown, the pointer still away from it;
  - the widget shown, the pointer moving away from it (xdotool, every 50 ms);
  - the widget shown, the pointer resting on the candle.
Each shown state is printed with its difference to the closed one, in % of one core; the goal is on
the still pointer. Then one poll pass (the page's performance measures, while the pointer rests on
the candle), p50 and p99, against a bare shell op's round trip from the same page. Prints, and
records the figures (bench/figures.py), never asserts."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("widget_idle", os.path.join(HERE, "..", "widget-idle", "measure.py"))
idle = importlib.util.module_from_spec(spec)
spec.loader.exec_module(idle)

from figures import figure  # noqa: E402

WORK = idle.WORK
AWAY = (900, 200)
# The candle of a widget in the bottom-left corner of a 1280 x 800 screen (the window at 0, 324).
CANDLE = (104, 324 + 380)
STILL_GOAL = 0.5
PASS_P99_GOAL = 10.0
PROBE = os.path.join(HERE, "probe.js")


def percentiles(run, prefix):
    """(p50, p99, n) from the probe's newest line that starts with the prefix, or None."""
    lines = [l for l in run.lines() if f"[probe mini] {prefix} " in l]
    if not lines:
        return None
    words = lines[-1].split(f"[probe mini] {prefix} ", 1)[1].split()
    fields = dict(zip(words[0::2], words[1::2]))
    return float(fields["p50"]), float(fields["p99"]), int(fields["n"])


def point(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


class Wander:
    """Moves the pointer along a loop away from the widget until stopped."""

    def __init__(self):
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        step = 0
        while not self.stopped.is_set():
            step += 1
            x = 700 + (step * 13) % 500
            y = 100 + (step * 7) % 200
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=False)
            time.sleep(0.05)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.stopped.set()
        self.thread.join()


def main():
    if not os.environ.get("ZENDARO_HOSTED_URL"):
        print("no hosted stand-in: a signed-out session is stopped at once, nothing to measure")
        return 1
    wm = idle.spawn(["openbox", "--sm-disable"], "openbox")
    compositor = idle.spawn(["xcompmgr"], "xcompmgr")
    keyring = idle.Keyring(idle.environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), idle.PROBE))
    keyring.start()
    seen = {}
    failed = False
    try:
        time.sleep(2)
        off = os.path.join(WORK, "widget_off.js")
        with open(off, "w") as f:
            f.write(idle.WIDGET_OFF)
        print(f"{idle.SPAN} s each after {idle.SETTLE} s, main closed to the tray, not tracking:", flush=True)
        for name, probes, steps in [
            ("closed", (off,), [("closed", "widget closed, pointer still", AWAY, False)]),
            ("shown", (PROBE,), [
                ("still", "widget shown, pointer still away", AWAY, False),
                ("moving", "widget shown, pointer moving away", AWAY, True),
                ("over", "widget shown, pointer on the candle", CANDLE, False),
            ]),
        ]:
            run = idle.Run(f"poll-{name}", keyring, *probes)
            try:
                point(*AWAY)
                run.start()
                for key, label, at, wander in steps:
                    point(*at)
                    if wander:
                        with Wander():
                            seen[key] = run.measure(label)
                    else:
                        seen[key] = run.measure(label)
                if name == "shown":
                    time.sleep(11)
                    seen["pass"] = percentiles(run, "poll passes")
                    seen["trip"] = percentiles(run, "bare round trip")
            except RuntimeError as error:
                print(f"  {name}: {error}")
                failed = True
            finally:
                run.stop()
    finally:
        keyring.stop()
        idle.stop_process(compositor)
        idle.stop_process(wm)
    print("the widget's cost, against the widget closed, in % of one core:")
    for key, label, goal in [("still", "pointer still away", STILL_GOAL), ("moving", "pointer moving away", None), ("over", "pointer on the candle", None)]:
        value = seen[key] - seen["closed"] if key in seen and "closed" in seen else None
        shown = f"{value:+.2f} %" if value is not None else "not measured"
        print(f"  {label:<34} {shown:>10}" + (f"  (goal <= {goal})" if goal is not None else ""))
        if goal is not None:
            figure(f"widget poll: {label} over the widget closed", value, goal, unit="%")
    passes, trip = seen.get("pass"), seen.get("trip")
    if passes:
        print(f"one poll pass: p50 {passes[0]:.2f} ms, p99 {passes[1]:.2f} ms over {passes[2]} passes (goal p99 <= {PASS_P99_GOAL})")
    else:
        print("one poll pass: not measured (no passes: an older build, or the pointer never came near)")
    if trip:
        print(f"a bare shell op's round trip: p50 {trip[0]:.2f} ms, p99 {trip[1]:.2f} ms over {trip[2]}")
    figure("widget poll: one pass p99", passes[1] if passes else None, PASS_P99_GOAL, unit="ms")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
