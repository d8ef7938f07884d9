#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes in a real tracked session: a fresh
account of the hosted stand-in signed in from the keyring, onboarded, app tracking on; the session
started by the global shortcut, the main window closed to the tray, then shown again (the tracking
popup and its dial repainting), then the session stopped by the shortcut with the popup still
shown; each phase ZENDARO_BENCH_SPAN s (120), the hidden one after ZENDARO_BENCH_SETTLE s (30);
in % of one core, in total and per process (the program, each WebKit web process with the windows
whose pages it runs, the network process; the busiest threads of each), with the load average
before and after the phase, and per window the bridge messages and React commits per second
(count_probe.js). The pointer moves every few seconds in every phase, as a person at work. Runs
inside an X server and a session bus; prints, never asserts."""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop"))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_run import environment, page_script  # noqa: E402
from process_tree import cpu_sample, cpu_spent  # noqa: E402
from kit import X, Keyring, hosted_fixture_token, newest_time_entry, top_windows, viewable  # noqa: E402

APP, WORK = sys.argv[1:3]
SETTLE = int(os.environ.get("ZENDARO_BENCH_SETTLE", "30"))
SPAN = int(os.environ.get("ZENDARO_BENCH_SPAN", "120"))
TICK = os.sysconf("SC_CLK_TCK")
PROBE = os.path.join(HERE, "..", "..", "tests", "desktop", "tracking_probe.js")
COUNTER = os.path.join(HERE, "count_probe.js")
COUNT_TAG = "[bench-count "
# Messages and commits per second below this are left out of the lists.
SHOWN_RATE = 0.05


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

    def __init__(self, name, pid, seconds, lines):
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

    def print(self, goal=""):
        print(f"{self.name}: {self.total:.2f} % of one core{goal}  (load {self.load_before} -> {self.load_after})")
        windows = ", ".join(sorted(self.pages)) or "?"
        webs = [p for p, (kind, _, _) in self.spent.items() if kind == "web"]
        for p, (kind, ticks, threads) in sorted(self.spent.items(), key=lambda item: -item[1][1]):
            label = kind
            if kind == "web":
                # All windows' views are related, so one web process runs every page.
                label = f"web ({windows})" if len(webs) == 1 else "web (window unknown)"
            busiest = sorted(((n, t) for t, n in threads.items() if n > 0), reverse=True)[:4]
            threads_text = ", ".join(f"{t} {self.percent(n):.2f}" for n, t in busiest)
            print(f"    {label:<26} pid {p:<7} {self.percent(ticks):6.2f} %   [{threads_text}]")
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


def wait_for(check, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    return None


def main():
    if not os.environ.get("ZENDARO_HOSTED_URL"):
        print("no hosted stand-in: a signed-out session is stopped at once, nothing to measure")
        return 1
    script = page_script(os.path.join(WORK, "bench_tracking_cpu.js"), PROBE, COUNTER)
    keyring = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), script))
    keyring.start()
    base = tempfile.mkdtemp(prefix="zendaro-bench-tracking-", dir=WORK)
    env = environment(base, script)
    env.pop("WAYLAND_DISPLAY", None)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def lines():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def newest_entry():
        """(id, end_time) of the newest time entry of any profile."""
        return newest_time_entry(os.path.join(env["XDG_DATA_HOME"], "Zendaro"), ("id", "end_time"))

    def shortcut():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)

    keyring.store(hosted_fixture_token(onboarded=True))
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: "[probe main] shortcut registered" in lines(), 120):
            print("the main window never reached the tracking screen:", *lines()[-10:], sep="\n  ")
            return 1
        # The widget window is titled "Zendaro" as well and may already show: main is the one of
        # main's size, at start-up or once it has taken the popup's.
        main_sizes = {(336, 618), (372, 614), (372, 618)}
        main_window = wait_for(lambda: next((w for w in top_windows() if w[1] == "Zendaro" and tuple(w[2:4]) in main_sizes
                                             and viewable(w[0])), None), 10)
        if not main_window:
            print("no main window")
            return 1
        shortcut()
        started = wait_for(lambda: (lambda r: r if r and not r[1] else None)(newest_entry()), 20)
        if not started:
            print("the shortcut started no session")
            return 1
        X().send_close(main_window[0])
        if not wait_for(lambda: not viewable(main_window[0]), 10):
            print("the main window did not close to the tray")
            return 1
        at_work(SETTLE)
        hidden = Phase("tracking, main window hidden", proc.pid, SPAN, lines)
        # A second launch brings the main window back.
        subprocess.run([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        wait_for(lambda: viewable(main_window[0]), 10)
        at_work(5)
        shown = Phase("tracking, main window shown ", proc.pid, SPAN, lines)
        still = newest_entry()
        if not still or still[0] != started[0] or still[1]:
            print(f"the session ended before the shortcut stopped it: {still}")
            return 1
        shortcut()
        if not wait_for(lambda: (lambda r: r and r[0] == started[0] and r[1])(newest_entry()), 20):
            print("the shortcut did not stop the session")
            return 1
        at_work(5)
        idle = Phase("not tracking, popup shown   ", proc.pid, SPAN, lines)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        keyring.stop()
    hidden.print(" (goal < 0.5 %)")
    shown.print()
    idle.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
