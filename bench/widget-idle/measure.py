#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes with the desktop widget shown, on an X11
desktop with a compositor: openbox and xcompmgr (started and stopped by process id) in the X server
the caller runs. A fresh account of the hosted stand-in signed in from the keyring and onboarded;
main closed to the tray in every state, so only the widget draws. States, each ZENDARO_BENCH_SPAN s
(120) after ZENDARO_BENCH_SETTLE s (30):
  - no widget (its preference off), not tracking, then tracking (a session by the global shortcut);
  - the widget unlit (not tracking), then lit (tracking: the flame flickers);
  - the widget lit with reduced motion (GTK's animations off, which WebKit reads as
    prefers-reduced-motion: no flicker);
  - the widget lit with a card showing (an away card with buttons, its lifetime bar moving),
    handed over by main every 10 s (card_probe.js): its difference is to the lit widget at rest.
Each widget state is printed with its difference to the no-widget state of the same tracking
(unlit against not tracking, lit against tracking), in % of one core; the goals are on the
differences. Prints, and records the figures (bench/figures.py), never asserts."""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop"))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_run import environment, page_script  # noqa: E402
from figures import figure  # noqa: E402
from process_tree import busiest_lines, cpu_sample, cpu_spent  # noqa: E402
from kit import (  # noqa: E402
    X, Keyring, hosted_fixture_token, newest_time_entry, stop_process, top_windows, viewable, wait_for,
)

APP, WORK = sys.argv[1:3]
SETTLE = int(os.environ.get("ZENDARO_BENCH_SETTLE", "30"))
SPAN = int(os.environ.get("ZENDARO_BENCH_SPAN", "120"))
TICK = os.sysconf("SC_CLK_TCK")
PROBE = os.path.join(HERE, "..", "..", "tests", "desktop", "tracking_probe.js")
# (key, label, the no-widget state it is compared with, goal on the difference in % of one core)
WIDGET_STATES = [
    ("unlit", "widget unlit", "none-idle", 0.3),
    ("lit", "widget lit (flicker)", "none-tracking", 2.0),
    ("reduced", "widget lit, reduced motion", "none-tracking", 2.0),
    ("card", "widget lit, a card showing", "lit", 1.0),
]
CARD = os.path.join(HERE, "card_probe.js")
WIDGET_OFF = """(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  try {
    localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ enabled: false, chime: false, mutedMoments: [], side: 'left' }));
  } catch {}
})();
"""


def spawn(argv, name):
    log = open(os.path.join(WORK, f"{name}.txt"), "w")
    return subprocess.Popen(argv, stdout=log, stderr=log)


def cpu_percent(pid, seconds):
    """% of one core the process tree spent over `seconds`, the load average at the start, and a
    line per process with its busiest threads."""
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    before, start = cpu_sample(pid), time.monotonic()
    time.sleep(seconds)
    after, elapsed = cpu_sample(pid), time.monotonic() - start
    spent = cpu_spent(before, after)
    percent = lambda ticks: 100.0 * ticks / TICK / elapsed  # noqa: E731
    return percent(sum(t for _, t, _ in spent.values())), load, busiest_lines(spent, percent)


class Run:
    """One start of the program, signed in and onboarded, on the tracking screen, then main closed."""

    def __init__(self, name, keyring, *probes, reduced_motion=False):
        script = page_script(os.path.join(WORK, f"bench_widget_idle_{name}.js"), *probes, PROBE)
        base = tempfile.mkdtemp(prefix=f"zendaro-bench-{name}-", dir=WORK)
        self.env = environment(base, script)
        self.env.pop("WAYLAND_DISPLAY", None)
        if reduced_motion:
            # No settings daemon runs here: GTK reads its settings file, WebKit follows GTK.
            folder = os.path.join(self.env["XDG_CONFIG_HOME"], "gtk-3.0")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-enable-animations=false\n")
        self.keyring = keyring
        self.log = os.path.join(self.env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")
        self.proc = None

    def lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def start(self):
        self.keyring.store(hosted_fixture_token(onboarded=True))
        self.proc = subprocess.Popen([APP], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "[probe main] shortcut registered" in self.lines(), 120):
            raise RuntimeError("the main window never reached the tracking screen:\n  " + "\n  ".join(self.lines()[-10:]))
        main = wait_for(lambda: next((w for w in top_windows() if w[1] == "Zendaro" and (w[2], w[3]) != (400, 556)
                                      and w[2] > 100 and viewable(w[0])), None), 20)
        if main is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"],
                                   capture_output=True, text=True).stdout.split()
            main = next(((int(w),) for w in found if self._size(int(w)) != (400, 556)), None)
        if not main:
            raise RuntimeError("no main window")
        X().send_close(main[0])
        if not wait_for(lambda: not viewable(main[0]), 10):
            raise RuntimeError("the main window did not close to the tray")

    @staticmethod
    def _size(wid):
        out = subprocess.run(["xwininfo", "-id", hex(wid)], capture_output=True, text=True).stdout
        fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        return int(fields.get("Width", 0)), int(fields.get("Height", 0))

    def start_session(self):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)
        data = os.path.join(self.env["XDG_DATA_HOME"], "Zendaro")
        if not wait_for(lambda: (lambda r: r and not r[1])(newest_time_entry(data, ("id", "end_time"))), 20):
            raise RuntimeError("the shortcut started no session")

    def measure(self, label):
        time.sleep(SETTLE)
        value, load, lines = cpu_percent(self.proc.pid, SPAN)
        print(f"  {label:<34} {value:6.2f} % of one core  (load {load})", flush=True)
        for kind, _, line in lines:
            print(f"      {kind:<12} {line}", flush=True)
        return value

    def stop(self):
        stop_process(self.proc)


def main():
    if not os.environ.get("ZENDARO_HOSTED_URL"):
        print("no hosted stand-in: a signed-out session is stopped at once, nothing to measure")
        return 1
    wm = spawn(["openbox", "--sm-disable"], "openbox")
    compositor = spawn(["xcompmgr"], "xcompmgr")
    keyring = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), PROBE))
    keyring.start()
    seen = {}
    failed = False
    try:
        time.sleep(2)
        off = os.path.join(WORK, "widget_off.js")
        with open(off, "w") as f:
            f.write(WIDGET_OFF)
        print(f"{SPAN} s each after {SETTLE} s, main closed to the tray:", flush=True)
        for name, probes, reduced, steps in [
            ("none", (off,), False, [("none-idle", "no widget, not tracking"), ("none-tracking", "no widget, tracking")]),
            ("widget", (), False, [("unlit", "widget unlit"), ("lit", "widget lit (flicker)")]),
            ("reduced", (), True, [("reduced", "widget lit, reduced motion")]),
            ("card", (CARD,), False, [("card", "widget lit, a card showing")]),
        ]:
            run = Run(name, keyring, *probes, reduced_motion=reduced)
            try:
                run.start()
                for key, label in steps:
                    if key in ("none-tracking", "lit", "reduced", "card"):
                        run.start_session()
                    if key == "card" and not wait_for(lambda: "[probe mini] card shown" in run.lines(), 60):
                        raise RuntimeError("no card showed on the widget")
                    seen[key] = run.measure(label)
            except RuntimeError as error:
                print(f"  {name}: {error}")
                failed = True
            finally:
                run.stop()
    finally:
        keyring.stop()
        stop_process(compositor)
        stop_process(wm)
    print("the widget's cost, against the same session without it (a card: against the lit widget at rest), in % of one core:")
    for key, label, base, goal in WIDGET_STATES:
        value = seen[key] - seen[base] if key in seen and base in seen else None
        shown = f"{value:+.2f} %" if value is not None else "not measured"
        print(f"  {label:<34} {shown:>10}  (goal <= {goal})")
        figure(f"widget idle: {label} over no widget", value, goal, unit="%")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
