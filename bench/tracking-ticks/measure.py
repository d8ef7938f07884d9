#!/usr/bin/python3
"""Checkpoint lateness of a real tracked session: a fresh account of the hosted stand-in signed in
from the keyring, onboarded, app tracking on; the session started by the global shortcut, the main
window closed to the tray for ZENDARO_BENCH_HIDDEN s (600), then shown for ZENDARO_BENCH_SHOWN s
(120). The running entry's `last_heartbeat_at` is read each second; each phase prints its largest
gap between two checkpoints minus the 25,002 ms cadence (goal <= 1,000 ms). Runs inside an X
server and a session bus; prints, never asserts."""
import datetime
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "desktop"))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_run import environment, page_script  # noqa: E402
from figures import figure  # noqa: E402
from kit import X, Keyring, hosted_fixture_token, newest_time_entry, top_windows, viewable, wait_for  # noqa: E402

APP, WORK = sys.argv[1:3]
HIDDEN = int(os.environ.get("ZENDARO_BENCH_HIDDEN", "600"))
SHOWN = int(os.environ.get("ZENDARO_BENCH_SHOWN", "120"))
CADENCE_MS = 25002
PROBE = os.path.join(HERE, "..", "..", "tests", "desktop", "tracking_probe.js")


def parse_ms(text):
    if not text:
        return None
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp() * 1000
    except ValueError:
        return None


def main():
    if not os.environ.get("ZENDARO_HOSTED_URL"):
        print("no hosted stand-in: a signed-out session is stopped at once, nothing to measure")
        return 1
    script = page_script(os.path.join(WORK, "bench_tracking_ticks.js"), PROBE)
    keyring = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), script))
    keyring.start()
    base = tempfile.mkdtemp(prefix="zendaro-bench-ticks-", dir=WORK)
    env = environment(base, script)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def lines():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def running():
        """(id, last_heartbeat_at, end_time) of the newest time entry of any profile."""
        return newest_time_entry(os.path.join(env["XDG_DATA_HOME"], "Zendaro"), ("id", "last_heartbeat_at", "end_time"))

    def follow(seconds, beats):
        """Reads the entry once a second; answers False when it ended meanwhile."""
        end = time.monotonic() + seconds
        moved = 0
        while time.monotonic() < end:
            row = running()
            if row and row[2]:
                return False
            stamp = parse_ms(row[1]) if row else None
            if stamp and (not beats or stamp != beats[-1]):
                beats.append(stamp)
            # Some input now and then, as a person at work.
            if time.monotonic() - moved > 5:
                subprocess.run(["xdotool", "mousemove_relative", "--", "3", "2"], capture_output=True)
                moved = time.monotonic()
            time.sleep(1)
        return True

    def lateness(beats):
        gaps = [b - a for a, b in zip(beats, beats[1:])]
        return (max(gaps) - CADENCE_MS, len(gaps)) if gaps else (None, 0)

    keyring.store(hosted_fixture_token(onboarded=True))
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    closed = None
    try:
        if not wait_for(lambda: "[probe main] shortcut registered" in lines(), 120):
            print("the main window never reached the tracking screen:", *lines()[-10:], sep="\n  ")
            return 1
        # The widget window is titled "Zendaro" as well: main is the one of main's size, at start-up
        # or once it has taken the popup's.
        main_sizes = {(336, 618), (372, 614), (372, 618)}
        main_window = wait_for(lambda: next((w for w in top_windows()
                                             if w[1] == "Zendaro" and tuple(w[2:4]) in main_sizes and viewable(w[0])), None), 10)
        if not main_window:
            print("no main window")
            return 1
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)
        if not wait_for(lambda: (lambda r: r if r and not r[2] else None)(running()), 20):
            print("the shortcut started no session")
            return 1
        # After the start's extra checkpoint: the cadence runs from here.
        time.sleep(3)
        X().send_close(main_window[0])
        wait_for(lambda: not viewable(main_window[0]), 10)
        hidden_beats, shown_beats = [], []
        hidden_ok = follow(HIDDEN, hidden_beats)
        shown_ok = hidden_ok
        if hidden_ok:
            # A second launch brings the main window back.
            subprocess.run([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            shown_ok = follow(SHOWN, shown_beats)
        proc.send_signal(signal.SIGTERM)
        stopped_at = time.time() * 1000
        proc.wait(timeout=20)
        closed = running()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        keyring.stop()
    for name, beats, ok, span in [("hidden", hidden_beats, hidden_ok, HIDDEN), ("shown", shown_beats, shown_ok, SHOWN)]:
        late, count = lateness(beats)
        if not ok:
            print(f"main window {name}: the session ended during the {span} s (a tick gap closed it)")
        elif late is None:
            print(f"main window {name}: fewer than two checkpoints in {span} s")
        else:
            print(f"main window {name}: worst checkpoint lateness {late:.0f} ms over {count} gaps in {span} s "
                  "(goal <= 1000 ms)")
            # Each gap, so one late tick shows apart from a drift of all of them.
            print("  gaps, ms:", " ".join(f"{b - a:.0f}" for a, b in zip(beats, beats[1:])))
        figure(f"checkpoint lateness, main window {name}", late if ok else None, 1000, unit="ms")
    end = parse_ms(closed[2]) if closed else None
    if end:
        print(f"SIGTERM: the entry ended {end - stopped_at:.0f} ms from the signal, stored as {closed[2]}")
    else:
        print("SIGTERM: the entry was left open")
    return 0


if __name__ == "__main__":
    sys.exit(main())
