#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes in a real tracked session: a fresh
account of the hosted stand-in signed in from the keyring, onboarded, app tracking on; the session
started by the global shortcut. States, each ZENDARO_BENCH_SPAN s (300) after ZENDARO_BENCH_SETTLE s
(30) of settling, over ZENDARO_BENCH_ROUNDS rounds (3), the median of the rounds against its goal:
tracking with main closed to the tray and the widget shown; the same with the widget switched off
(a start of its own whose page turns the widget preference off); tracking with the popup shown;
not tracking with main closed again. Beside them the floor: a bare WebKitGTK page whose 1 s
interval writes one text node (ZENDARO_BENCH_FLOOR, the minimal program in its "tick" mode).
In % of one core, in total and per process (the program, each WebKit web process with the windows
whose pages it runs, the network process; the busiest threads of each), with the load average
before and after each span, and per window the bridge messages and React commits per second
(count_probe.js). The pointer moves every few seconds, as a person at work. Runs inside an X
server and a session bus; prints, and records the figures (bench/figures.py), never asserts."""
import json
import os
import statistics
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
SPAN = int(os.environ.get("ZENDARO_BENCH_SPAN", "300"))
ROUNDS = int(os.environ.get("ZENDARO_BENCH_ROUNDS", "3"))
FLOOR = os.environ.get("ZENDARO_BENCH_FLOOR", "")
TICK = os.sysconf("SC_CLK_TCK")
PROBE = os.path.join(HERE, "..", "..", "tests", "desktop", "tracking_probe.js")
COUNTER = os.path.join(HERE, "count_probe.js")
COUNT_TAG = "[bench-count "
# Messages and commits per second below this are left out of the lists.
SHOWN_RATE = 0.05
# (key, label, goal in % of one core)
STATES = [
    ("hidden", "tracking, main hidden, widget shown", 1.0),
    ("no-widget", "tracking, main hidden, widget off", 0.5),
    ("popup", "tracking, popup shown", 1.5),
    ("idle", "not tracking, main hidden", 0.3),
]
# Main's page turns the widget off before the app reads its preference.
WIDGET_OFF = """(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  try {
    localStorage.setItem('zendaro:widget-prefs', JSON.stringify({ enabled: false, chime: false, mutedMoments: [], side: 'left' }));
  } catch {}
})();
"""


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def at_work(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        subprocess.run(["xdotool", "mousemove_relative", "--", "3", "2"], capture_output=True)
        time.sleep(min(5, max(0, end - time.monotonic())))


class Phase:
    """One measured span: CPU per process and thread, load average, the pages' counters."""

    def __init__(self, name, pid, seconds, lines=lambda: []):
        self.name = name
        self.load_before = load_average()
        before, start, wall_start = cpu_sample(pid), time.monotonic(), time.time() * 1000
        at_work(seconds)
        after, self.elapsed, wall_end = cpu_sample(pid), time.monotonic() - start, time.time() * 1000
        self.load_after = load_average()
        self.spent = cpu_spent(before, after)
        self.total = self.percent(sum(ticks for _, ticks, _ in self.spent.values()))
        self.pages = page_rates(lines(), wall_start, wall_end)

    def percent(self, ticks):
        return 100.0 * ticks / TICK / self.elapsed

    def print(self):
        print(f"{self.name}: {self.total:.2f} % of one core  (load {self.load_before} -> {self.load_after})")
        windows = ", ".join(sorted(self.pages)) or "?"
        webs = [p for p, (kind, _, _) in self.spent.items() if kind == "web"]
        for kind, _, line in busiest_lines(self.spent, self.percent):
            label = kind
            if kind == "web":
                # All windows' views are related, so one web process runs every page.
                label = f"web ({windows})" if len(webs) == 1 else "web (window unknown)"
            print(f"    {label:<26} {line}")
        for label, (commits, sent, heard, visibility) in sorted(self.pages.items()):
            print(f"    page {label} ({visibility}): {commits:.2f} React commits/s")
            for title, table in (("sent", sent), ("heard", heard)):
                shown = ", ".join(f"{k} {v:.2f}" for k, v in sorted(table.items(), key=lambda kv: -kv[1]) if v >= SHOWN_RATE)
                total = sum(table.values())
                print(f"      {title} {total:.2f}/s: {shown or '-'}")


def page_rates(lines, start_ms, end_ms):
    """{window: (commits/s, {message: /s} sent, {message: /s} heard, page visibility)} between the first report
    at or after `start_ms` and the last one at or before `end_ms` of each window's page."""
    reports = {}
    for line in lines:
        if not line.startswith(COUNT_TAG):
            continue
        label, _, text = line[len(COUNT_TAG):].partition("] ")
        try:
            report = json.loads(text)
        except ValueError:
            continue
        if start_ms <= report["at"] <= end_ms:
            reports.setdefault(label, []).append(report)
    rates = {}
    for label, seen in reports.items():
        first, last = seen[0], seen[-1]
        span = (last["at"] - first["at"]) / 1000
        if span <= 0 or last["commits"] < first["commits"]:
            continue  # one report only, or the page loaded again meanwhile

        def per_second(key):
            return {k: (n - first[key].get(k, 0)) / span for k, n in last[key].items()}
        rates[label] = ((last["commits"] - first["commits"]) / span, per_second("sent"), per_second("heard"), last["visible"])
    return rates


class Run:
    """One start of the program, signed in and onboarded, on the tracking screen with main shown."""

    def __init__(self, name, keyring, *probes):
        self.script = page_script(os.path.join(WORK, f"bench_tracking_cpu_{name}.js"), *probes, PROBE, COUNTER)
        self.keyring = keyring
        base = tempfile.mkdtemp(prefix=f"zendaro-bench-{name}-", dir=WORK)
        self.env = environment(base, self.script)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.log = os.path.join(self.env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")
        self.proc = None
        self.main_window = None
        self.started = None

    def lines(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def newest_entry(self):
        """(id, end_time) of the newest time entry of any profile."""
        return newest_time_entry(os.path.join(self.env["XDG_DATA_HOME"], "Zendaro"), ("id", "end_time"))

    def start(self):
        self.keyring.store(hosted_fixture_token(onboarded=True))
        self.proc = subprocess.Popen([APP], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "[probe main] shortcut registered" in self.lines(), 120):
            raise RuntimeError("the main window never reached the tracking screen:\n  " + "\n  ".join(self.lines()[-10:]))
        # The widget window is titled "Zendaro" as well and may already show: main is the one of
        # main's size, at start-up or once it has taken the popup's.
        main_sizes = {(336, 618), (372, 614), (372, 618)}
        self.main_window = wait_for(lambda: next((w for w in top_windows() if w[1] == "Zendaro" and tuple(w[2:4]) in main_sizes
                                                  and viewable(w[0])), None), 10)
        if not self.main_window:
            raise RuntimeError("no main window")

    def shortcut(self):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)

    def start_session(self):
        self.shortcut()
        self.started = wait_for(lambda: (lambda r: r if r and not r[1] else None)(self.newest_entry()), 20)
        if not self.started:
            raise RuntimeError("the shortcut started no session")

    def stop_session(self):
        still = self.newest_entry()
        if not still or still[0] != self.started[0] or still[1]:
            raise RuntimeError(f"the session ended before the shortcut stopped it: {still}")
        self.shortcut()
        if not wait_for(lambda: (lambda r: r and r[0] == self.started[0] and r[1])(self.newest_entry()), 20):
            raise RuntimeError("the shortcut did not stop the session")

    def hide_main(self):
        X().send_close(self.main_window[0])
        if not wait_for(lambda: not viewable(self.main_window[0]), 10):
            raise RuntimeError("the main window did not close to the tray")

    def show_main(self):
        # A second launch brings the main window back.
        subprocess.run([APP], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        if not wait_for(lambda: viewable(self.main_window[0]), 10):
            raise RuntimeError("a second launch did not show the main window")

    def phase(self, key):
        at_work(SETTLE)
        label = next(label for k, label, _ in STATES if k == key)
        return Phase(label, self.proc.pid, SPAN, self.lines)

    def stop(self):
        stop_process(self.proc, timeout=20)


def with_widget(keyring):
    """The widget shown: tracking hidden, the popup shown, then not tracking hidden."""
    run = Run("widget", keyring)
    try:
        run.start()
        run.start_session()
        run.hide_main()
        phases = {"hidden": run.phase("hidden")}
        run.show_main()
        phases["popup"] = run.phase("popup")
        run.stop_session()
        run.hide_main()
        phases["idle"] = run.phase("idle")
        return phases
    finally:
        run.stop()


def without_widget(keyring):
    off = os.path.join(WORK, "widget_off.js")
    with open(off, "w") as f:
        f.write(WIDGET_OFF)
    run = Run("no-widget", keyring, off)
    try:
        run.start()
        run.start_session()
        run.hide_main()
        return {"no-widget": run.phase("no-widget")}
    finally:
        run.stop()


def floor():
    if not FLOOR:
        return None
    # The web view settings the program gets, so both draw the same way.
    env = environment(tempfile.mkdtemp(prefix="floor-", dir=WORK), COUNTER)
    proc = subprocess.Popen([FLOOR, "tick"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        at_work(min(SETTLE, 10))
        return Phase("floor: bare WebKitGTK page, 1 s interval", proc.pid, SPAN)
    finally:
        stop_process(proc)


def main():
    if not os.environ.get("ZENDARO_HOSTED_URL"):
        print("no hosted stand-in: a signed-out session is stopped at once, nothing to measure")
        return 1
    # One keyring for every start: the secret service's session does not outlive its daemon.
    keyring = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), COUNTER))
    keyring.start()
    try:
        return measure(keyring)
    finally:
        keyring.stop()


def measure(keyring):
    rounds = []
    failed = False
    for n in range(ROUNDS):
        print(f"round {n + 1} of {ROUNDS}", flush=True)
        phases = {}
        for part in (with_widget, without_widget):
            try:
                phases.update(part(keyring))
            except RuntimeError as error:
                print(f"  {part.__name__}: {error}")
                failed = True
        base = floor()
        if base:
            phases["floor"] = base
        for key in [k for k, _, _ in STATES] + ["floor"]:
            if key in phases:
                phases[key].print()
        rounds.append(phases)
    print(f"median of {ROUNDS} rounds, {SPAN} s each, in % of one core for the whole process tree:")
    floor_seen = [r["floor"].total for r in rounds if "floor" in r]
    floor_median = statistics.median(floor_seen) if floor_seen else None
    for key, label, goal in STATES:
        seen = [r[key] for r in rounds if key in r]
        value = statistics.median(p.total for p in seen) if seen else None
        loads = ", ".join(p.load_before.split()[0] for p in seen)
        beside = f", floor {floor_median:.2f}" if floor_median is not None else ""
        shown = f"{value:.2f} %" if value is not None else "not measured"
        print(f"  {label:<38} {shown:>10}  (goal <= {goal}{beside}; load at the starts {loads or '-'})")
        figure(f"tracking CPU: {label}", value, goal, unit="%")
    if floor_median is not None:
        print(f"  {'floor: bare page, 1 s interval':<38} {floor_median:>8.2f} %")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
