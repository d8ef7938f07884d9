#!/usr/bin/python3
"""User + system CPU of zendaro and its WebKit processes while the page tracks (the input
monitor running and one window probe a second) with the main window hidden, then shown, then
not tracking; in % of one core. Runs inside an X server and a session bus; prints, never asserts."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_run import environment  # noqa: E402
from process_tree import tree  # noqa: E402

APP = sys.argv[1]
SETTLE = int(os.environ.get("ZENDARO_BENCH_SETTLE", "30"))
SPAN = int(os.environ.get("ZENDARO_BENCH_SPAN", "120"))
TICK = os.sysconf("SC_CLK_TCK")

# The page's side: what tracking asks of the native side today, then a stop after the two
# tracking spans (the page's clock, from its own start).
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
  const log = (line) => invoke('append_widget_log', { line: `[bench] ${line}` });
  z.postMessage(JSON.stringify({ kind: 'listen', event: 'system-activity' }));
  invoke('start_activity_monitoring', {}).then((r) => log(r.ok ? 'tracking' : `start error ${r.error}`));
  const probe = setInterval(() => invoke('get_active_app_window', {}), 1000);
  setTimeout(() => {
    clearInterval(probe);
    invoke('stop_activity_monitoring', {}).then(() => log('not tracking'));
  }, %STOP_MS%);
})();
"""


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


def measure(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - before) / (time.monotonic() - start)


def send_close(window):
    """WM_DELETE_WINDOW, as a window manager sends for the title bar's close button."""
    import ctypes
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


def wait_for(check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.1)
    return False


def main():
    base = tempfile.mkdtemp(prefix="zendaro-bench-tracking-")
    probe = os.path.join(base, "probe.js")
    stop_ms = (SETTLE + SPAN + 5 + SPAN + 5) * 1000
    with open(probe, "w") as f:
        f.write(PROBE.replace("%STOP_MS%", str(stop_ms)))
    env = environment(base, probe)
    env.pop("WAYLAND_DISPLAY", None)
    log = os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def logged(text):
        try:
            with open(log) as f:
                return text in f.read()
        except FileNotFoundError:
            return False

    proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: logged("[bench] tracking"), 60):
            print("the page did not start tracking")
            return 1
        # The title bar's close button only hides the main window.
        found = subprocess.run(["xdotool", "search", "--name", "^Zendaro$"], capture_output=True, text=True).stdout
        for wid in found.split():
            send_close(int(wid))
        time.sleep(SETTLE)
        hidden = measure(proc.pid, SPAN)
        # A second launch brings the main window back.
        subprocess.run([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        time.sleep(5)
        shown = measure(proc.pid, SPAN)
        if not wait_for(lambda: logged("[bench] not tracking"), 60):
            print("the page did not stop tracking")
            return 1
        time.sleep(5)
        idle = measure(proc.pid, SPAN)
    finally:
        proc.terminate()
        proc.wait(timeout=20)
    print(f"tracking, main window hidden: {hidden:.2f} % of one core (goal < 0.5 %)")
    print(f"tracking, main window shown:  {shown:.2f} % of one core")
    print(f"not tracking:                 {idle:.2f} % of one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
