#!/usr/bin/python3
"""Tray "Open dashboard" to the dashboard's "dashboard:ready" with the window created (cold), and
to the hidden window mapped again (warm), against the main window's first paint in the same runs.
Runs inside an X server and a session bus; prints, never asserts."""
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
from kit import Keyring, TrayMenu, hosted_fixture_token, stop_process, top_windows, viewable  # noqa: E402

APP, WORK = sys.argv[1:3]
RUNS = int(os.environ.get("ZENDARO_BENCH_RUNS", "5"))
WARM = int(os.environ.get("ZENDARO_BENCH_WARM", "5"))
# Signed in when the stand-in runs (its hosted.env exported): each start restores a fresh
# account's token from this session's keyring, so the dashboard mounts its whole shell.
SIGNED_IN = bool(os.environ.get("ZENDARO_HOSTED_URL"))
MODE = os.path.join(WORK, "bench_mode.js")
with open(MODE, "w") as f:
    f.write(f"const zendaroBenchSignedIn = {'true' if SIGNED_IN else 'false'};\n")
PAGE_SCRIPT = page_script(os.path.join(WORK, "bench_dashboard_open.js"), MODE, os.path.join(HERE, "probe.js"))
KEYRING = None
if SIGNED_IN:
    KEYRING = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), PAGE_SCRIPT))
    KEYRING.start()


def wait(check, timeout=60, step=0.002):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise RuntimeError("timed out")


def run_once():
    base = tempfile.mkdtemp(prefix="zendaro-bench-dashboard-")
    env = environment(base, PAGE_SCRIPT)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def lines():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def line(prefix, after=0):
        found = [l for l in lines() if l.startswith(prefix)]
        return found[after] if len(found) > after else None

    if KEYRING:
        KEYRING.store(hosted_fixture_token())
    started = time.time() * 1000
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        paint = wait(lambda: line("[bench] main-paint "))
        first_paint = float(paint.split()[3]) - started
        if KEYRING:
            onboarded = wait(lambda: line("[bench] onboarded "), step=0.05)
            if onboarded != "[bench] onboarded ok":
                raise RuntimeError(onboarded)
        tray = TrayMenu(proc.pid)
        wait(tray.find, step=0.1)
        item = wait(lambda: next((i for i in tray.items() if i[1] == "Open dashboard"), None), step=0.1)
        # Cold: the window is created on this click and shown once its page says it is ready.
        clicked = time.time() * 1000
        tray.click(item[0])
        cold = float(wait(lambda: line("[bench] dashboard-ready ")).split()[2]) - clicked
        shell = wait(lambda: line("[bench] dashboard-shell ")).endswith("true")
        board = wait(lambda: next((w[0] for w in top_windows() if w[1] == "Zendaro Dashboard"), None), step=0.05)
        warm = []
        for n in range(WARM):
            wait(lambda: line("[bench] hidden ", n))
            wait(lambda: not viewable(board), step=0.01)
            clicked = time.time() * 1000
            tray.click(item[0])
            wait(lambda: viewable(board))
            warm.append(time.time() * 1000 - clicked)
        return {"paint": first_paint, "paint_kind": paint.split()[2], "cold": cold, "warm": statistics.median(warm),
                "shell": shell}
    except RuntimeError:
        print("\n".join(lines()[-15:]), file=sys.stderr)
        raise
    finally:
        stop_process(proc)
        subprocess.run(["rm", "-rf", base])


runs = [run_once() for _ in range(RUNS)]
if KEYRING:
    KEYRING.stop()
median = lambda key: statistics.median(r[key] for r in runs)  # noqa: E731
paint, cold, warm = median("paint"), median("cold"), median("warm")
kinds = sorted({r["paint_kind"] for r in runs})
shells = sum(r["shell"] for r in runs)
shown = "the shell" if shells == RUNS else "the sign-in notice" if shells == 0 else f"the shell in {shells} of {RUNS}"
print(f"tray \"Open dashboard\", median of {RUNS} program starts ({WARM} warm opens each, "
      f"{'signed in' if SIGNED_IN else 'signed out'}, showing {shown}):")
print(f"  cold, window created, click to \"dashboard:ready\"   {cold:8.1f} ms")
print(f"  warm, hidden window shown, click to mapped          {warm:8.1f} ms")
print(f"  main window's first paint after exec ({'/'.join(kinds)})  {paint:8.1f} ms")
print(f"  cold / main first paint                            {cold / paint:8.2f}  (goal <= 1.5)")
figure("dashboard open, cold / main first paint", cold / paint, 1.5)
