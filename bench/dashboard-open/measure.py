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
TESTS = os.path.join(HERE, "..", "..", "tests", "desktop")
sys.path.insert(0, TESTS)
from smoke import TrayMenu, top_windows, viewable  # noqa: E402

APP, WORK = sys.argv[1:3]
RUNS = int(os.environ.get("ZENDARO_BENCH_RUNS", "5"))
WARM = int(os.environ.get("ZENDARO_BENCH_WARM", "5"))


def page_script():
    path = os.path.join(WORK, "bench_dashboard_open.js")
    with open(path, "w") as out:
        for part in (os.path.join(TESTS, "probe_bridge.js"), os.path.join(HERE, "probe.js")):
            with open(part) as f:
                out.write(f.read())
    return path


PAGE_SCRIPT = page_script()


def environment(base):
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")]:
        os.makedirs(os.path.join(base, sub), mode=0o700, exist_ok=True)
        env[key] = os.path.join(base, sub)
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                "ASAN_OPTIONS": "detect_leaks=0", "ZENDARO_SMOKE_SCRIPT": PAGE_SCRIPT})
    return env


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
    env = environment(base)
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

    started = time.time() * 1000
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        paint = wait(lambda: line("[bench] main-paint "))
        first_paint = float(paint.split()[3]) - started
        tray = TrayMenu(proc.pid)
        wait(tray.find, step=0.1)
        item = wait(lambda: next((i for i in tray.items() if i[1] == "Open dashboard"), None), step=0.1)
        # Cold: the window is created on this click and shown once its page says it is ready.
        clicked = time.time() * 1000
        tray.click(item[0])
        cold = float(wait(lambda: line("[bench] dashboard-ready ")).split()[2]) - clicked
        board = wait(lambda: next((w[0] for w in top_windows() if w[1] == "Zendaro Dashboard"), None), step=0.05)
        warm = []
        for n in range(WARM):
            wait(lambda: line("[bench] hidden ", n))
            wait(lambda: not viewable(board), step=0.01)
            clicked = time.time() * 1000
            tray.click(item[0])
            wait(lambda: viewable(board))
            warm.append(time.time() * 1000 - clicked)
        return {"paint": first_paint, "paint_kind": paint.split()[2], "cold": cold, "warm": statistics.median(warm)}
    except RuntimeError:
        print("\n".join(lines()[-15:]), file=sys.stderr)
        raise
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        subprocess.run(["rm", "-rf", base])


runs = [run_once() for _ in range(RUNS)]
median = lambda key: statistics.median(r[key] for r in runs)  # noqa: E731
paint, cold, warm = median("paint"), median("cold"), median("warm")
kinds = sorted({r["paint_kind"] for r in runs})
print(f"tray \"Open dashboard\", median of {RUNS} program starts ({WARM} warm opens each, signed out):")
print(f"  cold, window created, click to \"dashboard:ready\"   {cold:8.1f} ms")
print(f"  warm, hidden window shown, click to mapped          {warm:8.1f} ms")
print(f"  main window's first paint after exec ({'/'.join(kinds)})  {paint:8.1f} ms")
print(f"  cold / main first paint                            {cold / paint:8.2f}  (goal <= 1.5)")
