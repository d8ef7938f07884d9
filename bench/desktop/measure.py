#!/usr/bin/python3
"""Start-up, memory and bridge figures of the desktop program against a minimal WebKitGTK
program. Runs inside an X server and a session bus; prints, never asserts."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

APP, MINIMAL, PROBE = sys.argv[1], sys.argv[2], sys.argv[3]
RUNS = int(os.environ.get("ZENDARO_BENCH_RUNS", "5"))


def environment(base):
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")]:
        os.makedirs(os.path.join(base, sub), mode=0o700, exist_ok=True)
        env[key] = os.path.join(base, sub)
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                "ZENDARO_SMOKE_SCRIPT": PROBE})
    return env


def tree(pid):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_mb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def wait_line(read, prefix, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for line in read():
            if line.startswith(prefix):
                return line
        time.sleep(0.02)
    raise RuntimeError(f"no line starting {prefix!r}")


def run_app():
    base = tempfile.mkdtemp(prefix="zendaro-bench-desktop-")
    env = environment(base)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def lines():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    started = time.time() * 1000
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ready = float(wait_line(lines, "[bench] ready").split()[2])
        rtt = wait_line(lines, "[bench] rtt").split()[2:4]
        time.sleep(2)
        one = pss_mb(proc.pid)
        wait_line(lines, "[bench] windows")
        time.sleep(4)
        three = pss_mb(proc.pid)
        return ready - started, one, three, [float(v) for v in rtt]
    finally:
        proc.terminate()
        proc.wait()
        subprocess.run(["rm", "-rf", base])


def run_minimal(mode):
    base = tempfile.mkdtemp(prefix="zendaro-bench-minimal-")
    env = environment(base)
    started = time.time() * 1000
    proc = subprocess.Popen([MINIMAL, mode], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        ready = json.loads(proc.stdout.readline())
        if mode == "echo":
            return json.loads(proc.stdout.readline())
        time.sleep(2)
        return ready["at"] - started, pss_mb(proc.pid)
    finally:
        proc.terminate()
        proc.wait()
        subprocess.run(["rm", "-rf", base])


app_runs = [run_app() for _ in range(RUNS)]
minimal_runs = [run_minimal("ready") for _ in range(RUNS)]
echo = run_minimal("echo")

app_start = statistics.median(r[0] for r in app_runs)
app_one = statistics.median(r[1] for r in app_runs)
app_three = statistics.median(r[2] for r in app_runs)
app_p50 = statistics.median(r[3][0] for r in app_runs)
app_p99 = statistics.median(r[3][1] for r in app_runs)
min_start = statistics.median(r[0] for r in minimal_runs)
min_one = statistics.median(r[1] for r in minimal_runs)

print(f"start-up to the page's first bridge message (median of {RUNS}):")
print(f"  zendaro          {app_start:8.1f} ms")
print(f"  minimal WebKitGTK {min_start:7.1f} ms")
print(f"  ratio            {app_start / min_start:8.2f}  (goal <= 1.3)")
print("memory, PSS of the process tree (program + WebKit web and network processes):")
print(f"  zendaro, main window      {app_one:7.1f} MB")
print(f"  minimal, one view         {min_one:7.1f} MB")
print(f"  ratio                     {app_one / min_one:7.2f}  (goal <= 1.25)")
print(f"  zendaro, three windows    {app_three:7.1f} MB  = {app_three / min_one:.2f} x one bare view  (goal <= 1.4)")
print("  for comparison: Electron desktop trackers use 150-400 MB")
print("bridge round trip, 1,000 sequential calls from the page (timed in batches of 10):")
print(f"  zendaro invoke     p50 {app_p50:8.1f} us   p99 {app_p99:8.1f} us")
print(f"  bare postMessage   p50 {echo['p50']:8.1f} us   p99 {echo['p99']:8.1f} us")
print(f"  p50 ratio          {app_p50 / echo['p50']:8.2f}  (goal <= 2)")
