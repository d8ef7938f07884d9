#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes in a real tracked session: a fresh
account of the hosted stand-in signed in from the keyring, onboarded, app tracking on; the session
started by the global shortcut, the main window closed to the tray, then shown again (the tracking
popup and its dial repainting), then the session stopped by the shortcut with the popup still
shown; each phase ZENDARO_BENCH_SPAN s (120), the hidden one after ZENDARO_BENCH_SETTLE s (30);
in % of one core. The pointer moves every few seconds in every phase, as a person at work. Runs
inside an X server and a session bus; prints, never asserts."""
import glob
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop"))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_run import environment, page_script  # noqa: E402
from process_tree import tree  # noqa: E402
from smoke import X, Keyring, hosted_fixture_token, top_windows, viewable  # noqa: E402

APP, WORK = sys.argv[1:3]
SETTLE = int(os.environ.get("ZENDARO_BENCH_SETTLE", "30"))
SPAN = int(os.environ.get("ZENDARO_BENCH_SPAN", "120"))
TICK = os.sysconf("SC_CLK_TCK")
PROBE = os.path.join(HERE, "..", "..", "tests", "desktop", "tracking_probe.js")


def cpu_seconds(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, ValueError, IndexError):
            pass
    return total / TICK


def at_work(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        subprocess.run(["xdotool", "mousemove_relative", "--", "3", "2"], capture_output=True)
        time.sleep(min(5, max(0, end - time.monotonic())))


def measure(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    at_work(seconds)
    return 100.0 * (cpu_seconds(pid) - before) / (time.monotonic() - start)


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
    script = page_script(os.path.join(WORK, "bench_tracking_cpu.js"), PROBE)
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
        newest = None
        for path in glob.glob(os.path.join(env["XDG_DATA_HOME"], "Zendaro", "profiles", "*", "data.db")):
            try:
                with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2) as db:
                    row = db.execute("SELECT id, end_time, start_time FROM time_entries "
                                     "ORDER BY start_time DESC LIMIT 1").fetchone()
            except sqlite3.Error:
                continue
            if row and (newest is None or row[2] > newest[2]):
                newest = row
        return newest

    def shortcut():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)

    keyring.store(hosted_fixture_token(onboarded=True))
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: "[probe main] shortcut registered" in lines(), 120):
            print("the main window never reached the tracking screen:", *lines()[-10:], sep="\n  ")
            return 1
        # The widget window is titled "Zendaro" as well, but it is not shown before main hides.
        main_window = wait_for(lambda: next((w for w in top_windows() if w[1] == "Zendaro" and viewable(w[0])), None), 10)
        if not main_window:
            print("no main window")
            return 1
        shortcut()
        started = wait_for(lambda: (lambda r: r if r and not r[1] else None)(newest_entry()), 20)
        if not started:
            print("the shortcut started no session")
            return 1
        X().send_close(main_window[0])
        wait_for(lambda: not viewable(main_window[0]), 10)
        at_work(SETTLE)
        hidden = measure(proc.pid, SPAN)
        # A second launch brings the main window back.
        subprocess.run([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        wait_for(lambda: viewable(main_window[0]), 10)
        at_work(5)
        shown = measure(proc.pid, SPAN)
        still = newest_entry()
        if not still or still[0] != started[0] or still[1]:
            print(f"the session ended before the shortcut stopped it: {still}")
            return 1
        shortcut()
        if not wait_for(lambda: (lambda r: r and r[0] == started[0] and r[1])(newest_entry()), 20):
            print("the shortcut did not stop the session")
            return 1
        at_work(5)
        idle = measure(proc.pid, SPAN)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        keyring.stop()
    print(f"tracking, main window hidden: {hidden:.2f} % of one core (goal < 0.5 %)")
    print(f"tracking, main window shown:  {shown:.2f} % of one core")
    print(f"not tracking, popup shown:    {idle:.2f} % of one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
