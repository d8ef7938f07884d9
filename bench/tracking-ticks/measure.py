#!/usr/bin/python3
"""Checkpoint lateness of a real tracked session: the page's tracking context runs a session
started through the main window's toggle request, the main window is closed to the tray for
ZENDARO_BENCH_HIDDEN s (600), then shown for ZENDARO_BENCH_SHOWN s (120). The running entry's
`last_heartbeat_at` is read each second; each phase prints its largest gap between two
checkpoints minus the 25,002 ms cadence (goal <= 1,000 ms). Runs inside an X server and a session
bus; prints, never asserts."""
import datetime
import glob
import importlib.util
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

APP = sys.argv[1]
HIDDEN = int(os.environ.get("ZENDARO_BENCH_HIDDEN", "600"))
SHOWN = int(os.environ.get("ZENDARO_BENCH_SHOWN", "120"))
CADENCE_MS = 0.4167 * 60 * 1000

# The page's side: app tracking on in the profile (so every tick also reads the frontmost
# window), then the toggle request the shortcut would send.
PROBE = """
(() => {
  const z = window.__ZENDARO__;
  if (!z || z.label !== 'main') return;
  let appHandler = z.onMessage;
  const pending = new Map();
  let nextId = 1000000000;
  Object.defineProperty(z, 'onMessage', {
    configurable: true,
    get: () => (text) => {
      const m = JSON.parse(text);
      if (m.kind === 'reply' && pending.has(m.id)) { pending.get(m.id)(m); pending.delete(m.id); return; }
      if (typeof appHandler === 'function') appHandler(text);
    },
    set: (fn) => { appHandler = fn; },
  });
  const invoke = (cmd, args) => new Promise((done) => {
    const id = nextId++;
    pending.set(id, done);
    z.postMessage(JSON.stringify({ kind: 'invoke', id, cmd, args }));
  });
  const emit = (event, target, payload) => z.postMessage(JSON.stringify({ kind: 'emit', event, target, payload }));
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  (async () => {
    let profile = null;
    while (!profile) {
      const r = await invoke('get_current_user', {});
      if (r.ok && r.value) profile = r.value; else await pause(200);
    }
    await invoke('update_user', { id: profile.id, request: { app_tracking_allowed: true } });
    emit('zendaro:data-changed', null, { kind: 'profile' });
    await pause(3000);
    emit('tracking:request-toggle', 'main', { source: 'shortcut' });
    log('toggle sent');
  })();
})();
"""


def wait_for(check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    return None


def parse_ms(text):
    if not text:
        return None
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp() * 1000
    except ValueError:
        return None


def main():
    # tracking-cpu's WM_DELETE_WINDOW sender, as the title bar's close button sends it.
    spec = importlib.util.spec_from_file_location("tracking_cpu", os.path.join(HERE, "..", "tracking-cpu", "measure.py"))
    tracking_cpu = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(tracking_cpu)
    send_close = tracking_cpu.send_close
    base = tempfile.mkdtemp(prefix="zendaro-bench-ticks-")
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")]:
        os.makedirs(os.path.join(base, sub), mode=0o700, exist_ok=True)
        env[key] = os.path.join(base, sub)
    probe = os.path.join(base, "probe.js")
    with open(probe, "w") as f:
        f.write(PROBE)
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                "ZENDARO_SMOKE_SCRIPT": probe})
    env.pop("WAYLAND_DISPLAY", None)

    def store():
        found = glob.glob(os.path.join(env["XDG_DATA_HOME"], "Zendaro", "profiles", "*", "data.db"))
        return found[0] if found else None

    def running():
        path = store()
        if not path:
            return None
        try:
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2) as db:
                return db.execute("SELECT id, last_heartbeat_at, end_time FROM time_entries "
                                  "ORDER BY start_time DESC LIMIT 1").fetchone()
        except sqlite3.Error:
            return None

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
            if time.monotonic() - moved > 5 and shutil.which("xdotool"):
                subprocess.run(["xdotool", "mousemove_relative", "--", "3", "2"], capture_output=True)
                moved = time.monotonic()
            time.sleep(1)
        return True

    def lateness(beats):
        gaps = [b - a for a, b in zip(beats, beats[1:])]
        return (max(gaps) - CADENCE_MS, len(gaps)) if gaps else (None, 0)

    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        entry = wait_for(lambda: (lambda r: r if r and not r[2] else None)(running()), 90)
        if not entry:
            print("no tracked session started")
            return 1
        # After the start's extra checkpoint: the cadence runs from here.
        time.sleep(3)
        found = subprocess.run(["xdotool", "search", "--name", "^Zendaro$"], capture_output=True, text=True).stdout
        for wid in found.split():
            send_close(int(wid))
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
    for name, beats, ok, span in [("hidden", hidden_beats, hidden_ok, HIDDEN), ("shown", shown_beats, shown_ok, SHOWN)]:
        late, count = lateness(beats)
        if not ok:
            print(f"main window {name}: the session ended during the {span} s (a tick gap closed it)")
        elif late is None:
            print(f"main window {name}: fewer than two checkpoints in {span} s")
        else:
            print(f"main window {name}: worst checkpoint lateness {late:.0f} ms over {count} gaps in {span} s (goal <= 1000 ms)")
    end = parse_ms(closed[2]) if closed else None
    if end:
        print(f"SIGTERM: the entry ended {stopped_at - end:.0f} ms before the signal's send, stored as {closed[2]}")
    else:
        print("SIGTERM: the entry was left open")
    shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
