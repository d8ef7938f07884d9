#!/usr/bin/python3
"""Start-up phases, memory, script bytes per view and bridge figures of the desktop program
against a minimal WebKitGTK program, with an empty and a large store. Runs inside an X server
and a session bus; prints, never asserts."""
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_run import environment, page_script  # noqa: E402
from figures import figure  # noqa: E402
from process_tree import tree  # noqa: E402

APP, MINIMAL, PROBE, DIST, WORK = sys.argv[1:6]
LARGE_SQL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "large_store.sql")
RUNS = int(os.environ.get("ZENDARO_BENCH_RUNS", "5"))
TICK_MS = 1000 / os.sysconf("SC_CLK_TCK")
STORE_READY = "✓ Database initialized successfully"
COPY_DONE = "[DB] Refreshed backup at "
PAGE_SCRIPT = page_script(os.path.join(WORK, "bench_page_script.js"), PROBE)


def start_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[19])


def web_process_started_ms(pid):
    """When the first WebKit web process started, after the program's own start (10 ms steps):
    WebKit starts it when the first view loads its page, so it marks the main window's view."""
    starts = []
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    starts.append(start_ticks(p))
        except OSError:
            pass
    return (min(starts) - start_ticks(pid)) * TICK_MS if starts else float("nan")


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


def pss_by_process(pid):
    """PSS and anonymous memory (heap, stacks, engine heaps: what sharing with other programs on
    the machine does not change) per process of the tree, by its role."""
    roles = {}
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                comm = f.read().strip()
            with open(f"/proc/{p}/smaps_rollup") as f:
                fields = {line.split(":")[0]: int(line.split()[1]) for line in f if line.split()[-1] == "kB"}
        except OSError:
            continue
        role = "web" if comm.startswith("WebKitWebProces") else "network" if comm.startswith("WebKitNetwork") else \
            "program" if p == pid else "other"
        pss, anon = roles.get(role, (0.0, 0.0))
        roles[role] = (pss + fields.get("Pss", 0) / 1024, anon + fields.get("Anonymous", 0) / 1024)
    return roles


def wait_line(read, prefix, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for line in read():
            if line.startswith(prefix):
                return line
        time.sleep(0.02)
    raise RuntimeError(f"no line starting {prefix!r}")


class Stamped:
    """Standard output of a child, each line with the wall-clock time it arrived."""

    def __init__(self, stream):
        self.lines = []
        self.thread = threading.Thread(target=self.pump, args=(stream,), daemon=True)
        self.thread.start()

    def pump(self, stream):
        for line in stream:
            self.lines.append((time.time() * 1000, line.rstrip("\n")))

    def at(self, text):
        return next((t for t, line in self.lines if line.startswith(text)), float("nan"))

    def at_last(self, text):
        return next((t for t, line in reversed(self.lines) if line.startswith(text)), float("nan"))


def script_bytes(resources):
    """Bytes of the app's script files among the page's resources, read from the built files."""
    total = 0
    for url in resources:
        path = url.split("zendaro://app/", 1)[-1].split("?", 1)[0]
        if path.endswith(".js") and os.path.isfile(os.path.join(DIST, path)):
            total += os.path.getsize(os.path.join(DIST, path))
    return total


def load_now():
    return os.getloadavg()[0]


def run_app(store=None, delivery=None, rtt_only=False):
    base = tempfile.mkdtemp(prefix="zendaro-bench-desktop-")
    env = environment(base, PAGE_SCRIPT)
    if delivery:
        env["ZENDARO_BENCH_DELIVERY"] = delivery
    load = load_now()
    if store:
        shutil.rmtree(env["XDG_DATA_HOME"])
        shutil.copytree(store, env["XDG_DATA_HOME"], symlinks=True)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def lines():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    started = time.time() * 1000
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = Stamped(proc.stdout)
    try:
        if rtt_only:
            return {"rtt": [float(v) for v in wait_line(lines, "[bench] rtt", timeout=120).split()[2:4]], "load": load}
        phases = {
            "document": float(wait_line(lines, "[bench] ready").split()[2]),
            "script": float(wait_line(lines, "[bench] script").split()[2]),
            "first": float(wait_line(lines, "[bench] first").split()[2]),
        }
        # Module code may speak to the bridge before the boot marks the document.
        phases["script"] = min(phases["script"], phases["first"])
        phases = {k: v - started for k, v in phases.items()}
        phases["store"] = out.at(STORE_READY) - started
        phases["window"] = web_process_started_ms(proc.pid)
        main_bytes = script_bytes(json.loads(wait_line(lines, "[bench] bytes main").split(" ", 3)[3]))
        # The idle window, read as long after its page is up as the bare view's is.
        time.sleep(2)
        one = pss_mb(proc.pid)
        processes = pss_by_process(proc.pid)
        rtt = wait_line(lines, "[bench] rtt", timeout=120).split()[2:4]
        time.sleep(2)
        after_calls = pss_mb(proc.pid)
        wait_line(lines, "[bench] windows")
        views = {"main": main_bytes}
        for label in ("dashboard", "mini"):
            views[label] = script_bytes(json.loads(wait_line(lines, f"[bench] bytes {label}").split(" ", 3)[3]))
        time.sleep(4)
        three = pss_mb(proc.pid)
        # The background refresh of the copies (root, then profile), by its log lines' arrival.
        phases["copies"] = out.at_last(COPY_DONE) - started
        return {"phases": phases, "one": one, "three": three, "rtt": [float(v) for v in rtt], "views": views,
                "after_calls": after_calls, "processes": processes, "load": load}
    finally:
        proc.terminate()
        proc.wait()
        subprocess.run(["rm", "-rf", base])


def run_minimal(mode):
    base = tempfile.mkdtemp(prefix="zendaro-bench-minimal-")
    env = environment(base, PAGE_SCRIPT)
    started = time.time() * 1000
    load = load_now()
    proc = subprocess.Popen([MINIMAL, mode], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        ready = json.loads(proc.stdout.readline())
        if mode == "echo":
            return {**json.loads(proc.stdout.readline()), "load": load}
        window = web_process_started_ms(proc.pid)
        time.sleep(2)
        at = ready["at"] - started
        return {"phases": {"window": window, "document": at, "script": at, "first": at}, "one": pss_mb(proc.pid),
                "processes": pss_by_process(proc.pid), "load": load}
    finally:
        proc.terminate()
        proc.wait()
        subprocess.run(["rm", "-rf", base])


def made_store(name, fill):
    """A store the program made on a first start, then filled by fill(profile file, owner); made
    once and kept in the build folder, so each measured start is a second start."""
    target = os.path.join(WORK, f"{name}-store")
    done = target + ".done"
    if os.path.exists(done):
        with open(done) as f:
            return target, json.load(f)
    shutil.rmtree(target, ignore_errors=True)
    base = tempfile.mkdtemp(prefix="zendaro-bench-seed-")
    env = environment(base, PAGE_SCRIPT)
    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_line(lambda: lines_of(env), "[bench] ready")
    finally:
        proc.terminate()
        proc.wait()
    profiles = os.path.join(env["XDG_DATA_HOME"], "Zendaro", "profiles")
    owner = next(name for name in os.listdir(profiles) if os.path.isfile(os.path.join(profiles, name, "data.db")))
    path = os.path.join(profiles, owner, "data.db")
    info = fill(path, owner)
    shutil.copytree(env["XDG_DATA_HOME"], target, symlinks=True, ignore=shutil.ignore_patterns("webview"))
    subprocess.run(["rm", "-rf", base])
    info["bytes"] = os.path.getsize(os.path.join(target, "Zendaro", "profiles", owner, "data.db"))
    with open(done, "w") as f:
        json.dump(info, f)
    return target, info


def fill_large(path, owner):
    """Three years of daily use, from SQL."""
    with open(LARGE_SQL) as f:
        script = f.read().replace(":owner", "'" + owner.replace("'", "''") + "'")
    db = sqlite3.connect(path)
    db.executescript(script)
    counts = {t: db.execute(f"SELECT COUNT(*) FROM {t}").fetchone()[0]
              for t in ("projects", "time_entries", "activity_entries", "app_entries")}
    # The outbox rows the inserts queued are gone; their pages go too, as a long-lived file's would.
    db.execute("VACUUM")
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    # The file as the program leaves it after a day's use: its copy from the last start.
    shutil.copyfile(path, path + ".bak")
    return {"counts": counts}


def lines_of(env):
    try:
        with open(os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def median(runs, pick):
    return statistics.median(pick(r) for r in runs)


empty_store, empty_info = made_store("empty", lambda path, owner: {})
store, store_info = made_store("large", fill_large)
# Each pair of starts runs back to back, so both see the same machine: PSS splits a library's pages
# among every process mapping them, so other WebKit programs running meanwhile lower both figures.
empty_runs, minimal_runs = [], []
for _ in range(RUNS):
    empty_runs.append(run_app(empty_store))
    minimal_runs.append(run_minimal("ready"))
large_runs = [run_app(store) for _ in range(RUNS)]
# The two ways of handing replies to the page, and the bare echo, back to back in each round.
RTT_RUNS = int(os.environ.get("ZENDARO_BENCH_RTT_RUNS", "3"))
rtt_runs = {"script": [], "function": [], "echo": []}
for _ in range(RTT_RUNS):
    rtt_runs["script"].append(run_app(empty_store, delivery="script", rtt_only=True))
    rtt_runs["function"].append(run_app(empty_store, delivery="function", rtt_only=True))
    rtt_runs["echo"].append(run_minimal("echo"))


def loads(runs):
    """The machine's 1-minute load average when the runs started: the figures beside it are read against it."""
    values = [r["load"] for r in runs]
    return f"load {statistics.median(values):.1f} ({min(values):.1f}-{max(values):.1f})"

PHASES = [("store", "store ready"), ("window", "main window's view created (web process start)"),
          ("document", "page document starts"), ("script", "page script starts"),
          ("first", "first bridge message"), ("copies", "store copies refreshed (background, not start-up)")]
print(f"start-up phases, ms after exec, second start of each store (median of {RUNS} runs each; "
      f"empty {loads(empty_runs)}, large {loads(large_runs)}, minimal {loads(minimal_runs)}):")
print(f"  {'phase':50s} {'zendaro':>9s} {'large store':>12s} {'minimal':>9s}")
for key, name in PHASES:
    cells = [median(empty_runs, lambda r: r["phases"][key]), median(large_runs, lambda r: r["phases"][key])]
    minimal = median(minimal_runs, lambda r: r["phases"].get(key, float("nan"))) if key != "store" else None
    text = "".join(f" {v:9.1f}" if i == 0 else f" {v:12.1f}" for i, v in enumerate(cells))
    print(f"  {name:50s}{text} {minimal:9.1f}" if minimal is not None else f"  {name:50s}{text} {'-':>9s}")
min_first = median(minimal_runs, lambda r: r["phases"]["first"])
counts = store_info["counts"]
print(f"large store: {counts['projects']:,} projects, {counts['time_entries']:,} time entries, "
      f"{counts['activity_entries']:,} activity rows, {counts['app_entries']:,} app-usage segments; "
      f"profile file {store_info['bytes'] / 1e6:.1f} MB (empty store: {empty_info['bytes'] / 1e6:.2f} MB)")
print("start-up to the page's first bridge message against the minimal program:")
for name, runs in (("empty store", empty_runs), ("large store", large_runs)):
    first = median(runs, lambda r: r["phases"]["first"])
    print(f"  {name:12s} {first:8.1f} ms  ratio {first / min_first:5.2f}  (goal <= 1.3)")
    figure(f"start-up to first bridge message, {name} / minimal", first / min_first, 1.3)

app_one = median(empty_runs, lambda r: r["one"])
app_three = median(empty_runs, lambda r: r["three"])
min_one = median(minimal_runs, lambda r: r["one"])
print(f"memory, PSS of the process tree (program + WebKit web and network processes; {loads(empty_runs + minimal_runs)}):")
print(f"  zendaro, main window      {app_one:7.1f} MB")
print(f"  minimal, one view         {min_one:7.1f} MB")
print(f"  ratio                     {app_one / min_one:7.2f}  (goal <= 1.25)")
print(f"  zendaro, three windows    {app_three:7.1f} MB  = {app_three / min_one:.2f} x one bare view  (goal <= 1.4)")
figure("memory, main window / one bare view", app_one / min_one, 1.25)
figure("memory, three windows / one bare view", app_three / min_one, 1.4)
print(f"  zendaro, main window after the 2,500 bridge calls below  {median(empty_runs, lambda r: r['after_calls']):7.1f} MB")
print("  by process, main window idle (PSS / anonymous):")
for role in ("program", "web", "network"):
    app_cell = [r["processes"].get(role, (0.0, 0.0)) for r in empty_runs]
    min_cell = [r["processes"].get(role, (0.0, 0.0)) for r in minimal_runs]
    print(f"    {role:8s} zendaro {statistics.median(c[0] for c in app_cell):6.1f} / {statistics.median(c[1] for c in app_cell):5.1f} MB"
          f"   minimal {statistics.median(c[0] for c in min_cell):6.1f} / {statistics.median(c[1] for c in min_cell):5.1f} MB")
print("  for comparison: Electron desktop trackers use 150-400 MB")
print("script each view loads at start, before its first paint (uncompressed bytes):")
for label in ("main", "dashboard", "mini"):
    print(f"  {label:10s} {median(empty_runs, lambda r: r['views'][label]) / 1024:8.1f} KB")
print(f"bridge round trip, 2,500 sequential calls from the page (timed in batches of 100; 10 us steps), "
      f"median of {RTT_RUNS} starts each:")
echo_p50 = median(rtt_runs["echo"], lambda r: r["p50"])
for key, name in (("script", "evaluated script"), ("function", "function call")):
    runs = rtt_runs[key]
    p50 = median(runs, lambda r: r["rtt"][0])
    print(f"  zendaro, {name:16s} p50 {p50:8.1f} us   p99 {median(runs, lambda r: r['rtt'][1]):8.1f} us   "
          f"ratio {p50 / echo_p50:5.2f}  (goal <= 2)  {loads(runs)}")
    if key == "script":
        # The release build delivers by evaluated script; function calls are the benchmark's alternative.
        figure("bridge round trip p50, release delivery / bare postMessage", p50 / echo_p50, 2)
print(f"  bare postMessage           p50 {echo_p50:8.1f} us   p99 {median(rtt_runs['echo'], lambda r: r['p99']):8.1f} us"
      f"                       {loads(rtt_runs['echo'])}")
print(f"  zendaro as built, during the memory runs: p50 {median(empty_runs, lambda r: r['rtt'][0]):8.1f} us  {loads(empty_runs)}")
