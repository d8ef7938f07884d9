"""The desktop test kit: the real desktop program started in the X server and session bus the
caller runs in, with private folders, its page script, a keyring, the tray menu and the windows
read through X11. The desktop suites' cases and the desktop benchmarks build on it."""
import argparse
import atexit
import ctypes
import glob
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import time
import traceback

STORE_READY = "✓ Database initialized successfully"
HERE = os.path.dirname(os.path.abspath(__file__))
KEYCHAIN_SERVICE = "app.zendaro.Zendaro"
KEYCHAIN_ACCOUNT = "supabase-refresh-token"


class X:
    """The few Xlib calls the tests need, through ctypes."""

    def __init__(self):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                             ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.lib.XDefaultRootWindow(self.display)

    def atom(self, name):
        return self.lib.XInternAtom(self.display, name.encode(), 0)

    def set_active_window(self, window):
        value = ctypes.c_ulong(window)
        self.lib.XChangeProperty(self.display, self.root, self.atom("_NET_ACTIVE_WINDOW"), 33, 32, 0,
                                 ctypes.byref(value), 1)  # 33 = XA_WINDOW, 0 = PropModeReplace
        self.lib.XFlush(self.display)

    def send_close(self, window):
        """WM_DELETE_WINDOW, as a window manager sends for the title bar's close button."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)


def top_windows():
    """(id, title, width, height, x, y) of the root's children, from xwininfo."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        line = line.strip()
        if not line.startswith("0x") or '"' not in line:
            continue
        wid = int(line.split()[0], 16)
        title = line.split('"')[1]
        geometry = line.rsplit(")", 1)[-1].split()[0] if ")" in line else line.split()[-2]
        size, _, pos = geometry.partition("+")
        w, _, h = size.partition("x")
        x, _, y = pos.partition("+")
        found.append((wid, title, int(w), int(h), int(x or 0), int(y or 0)))
    return found


def viewable(wid):
    out = subprocess.run(["xwininfo", "-id", hex(wid)], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in out


def skips_taskbar(wid):
    """Whether the window asked to stay off the task bar (GTK sets its _NET_WM_STATE before mapping)."""
    out = subprocess.run(["xprop", "-id", hex(wid), "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_SKIP_TASKBAR" in out


def screenshot(path, box=None):
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    root = Gdk.get_default_root_window()
    x, y, w, h = box if box else (0, 0, root.get_width(), root.get_height())
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, w, h)
    if pixbuf:
        pixbuf.savev(path, "png", [], [])


def window_box(wid):
    """(x, y, width, height) of a window on the screen, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", hex(wid)], capture_output=True, text=True).stdout
    fields = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def pixel_at(x, y):
    """(r, g, b) of one screen pixel."""
    import gi
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk
    pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, 1, 1)
    return tuple(pixbuf.get_pixels()[:3]) if pixbuf else None


def xdo(*argv):
    """Runs xdotool with these words on the run's display; its output."""
    return subprocess.run(["xdotool", *[str(a) for a in argv]], capture_output=True, text=True, check=True).stdout


def pointer_drag(start, end, steps):
    """A real pointer drag from start to end in small steps, so the toolkit sees it pass its drag
    threshold and the page hears each move."""
    (sx, sy), (ex, ey) = start, end
    xdo("mousemove", sx, sy)
    time.sleep(0.3)
    xdo("mousedown", 1)
    for n in range(1, steps + 1):
        xdo("mousemove", sx + (ex - sx) * n // steps, sy + (ey - sy) * n // steps)
        time.sleep(0.04)
    time.sleep(0.3)
    xdo("mouseup", 1)


class TrayMenu:
    """The tray menu as a tray host reads it: the indicator's dbusmenu on the session bus."""
    PATH = "/org/ayatana/NotificationItem/zendaro_tray/Menu"

    def __init__(self, pid):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.pid = pid
        self.name = None

    def _call(self, name, path, interface, method, args):
        return self.bus.call_sync(name, path, interface, method, args, None, 0, 3000, None).unpack()

    def find(self):
        """The program's own connection that exports the menu, or None."""
        GLib = self.GLib
        names = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None)[0]
        for name in names:
            if not name.startswith(":"):
                continue
            try:
                pid = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0]
                if pid != self.pid:
                    continue
                self._call(name, self.PATH, "com.canonical.dbusmenu", "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])))
            except GLib.Error:
                continue
            self.name = name
            return name
        return None

    def items(self):
        """(id, label or "-", enabled) from the top."""
        _, (_, _, children) = self._call(self.name, self.PATH, "com.canonical.dbusmenu", "GetLayout",
                                         self.GLib.Variant("(iias)", (0, -1, [])))
        return [(cid, "-" if props.get("type") == "separator" else props.get("label"), props.get("enabled", True))
                for cid, props, _ in children]

    def click(self, item_id):
        GLib = self.GLib
        self._call(self.name, self.PATH, "com.canonical.dbusmenu", "Event",
                   GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


class Keyring:
    """A gnome-keyring of the instance's own, on the session bus, holding the app's one item."""

    def __init__(self, env):
        self.env = env
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                     env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        # The throw-away unlock password, then end of input.
        self.proc.stdin.write(b"zendaro-smoke-keyring")
        self.proc.stdin.close()
        atexit.register(self.stop)
        from gi.repository import Gio
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def owned():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", _variant("(s)", ("org.freedesktop.secrets",)), None, 0, 3000, None)
            return reply.unpack()[0]
        assert wait_for(owned, 10), "the keyring daemon did not come up"

    def _secret(self):
        import gi
        gi.require_version("Secret", "1")
        from gi.repository import Secret
        schema = Secret.Schema.new("org.freedesktop.Secret.Generic", Secret.SchemaFlags.DONT_MATCH_NAME,
                                   {"service": Secret.SchemaAttributeType.STRING,
                                    "account": Secret.SchemaAttributeType.STRING})
        return Secret, schema, {"service": KEYCHAIN_SERVICE, "account": KEYCHAIN_ACCOUNT}

    def store(self, token):
        Secret, schema, attributes = self._secret()
        assert Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT, "Zendaro", token, None)

    def clear(self):
        Secret, schema, attributes = self._secret()
        Secret.password_clear_sync(schema, attributes, None)

    def lookup(self):
        Secret, schema, attributes = self._secret()
        return Secret.password_lookup_sync(schema, attributes, None)

    def stop(self):
        stop_process(self.proc)


def _variant(kind, value):
    from gi.repository import GLib
    return GLib.Variant(kind, value)


def hosted_fixture_token(onboarded=False):
    """A confirmed user of the running stand-in, signed in once: its refresh token. None without one.
    `onboarded`: its hosted profile says onboarding is done, as for an account set up elsewhere,
    so the sign-in's restore does not send the profile back to onboarding."""
    import urllib.request
    url = os.environ.get("ZENDARO_HOSTED_URL")
    key_file = os.environ.get("ZENDARO_HOSTED_SECRET_KEY_FILE")
    publishable = os.environ.get("ZENDARO_HOSTED_PUBLISHABLE_KEY")
    if not (url and key_file and publishable):
        return None
    with open(key_file) as f:
        secret = f.read().strip()

    def post(path, body, key, **headers):
        request = urllib.request.Request(url + path, data=json.dumps(body).encode(), method="POST",
                                         headers={"apikey": key, "content-type": "application/json", **headers})
        with urllib.request.urlopen(request, timeout=20) as answer:
            return json.loads(answer.read() or b"null")
    email = f"desktop-{os.getpid()}-{int(time.time() * 1000)}@example.com"
    post("/__dev/users", {"email": email, "password": "correct horse 1"}, secret)
    session = post("/auth/v1/token?grant_type=password", {"email": email, "password": "correct horse 1"}, publishable)
    if onboarded:
        answers = {"v4": {"version": 4, "step": "done", "answers": {"name": "Ana"}}}
        post("/rest/v1/profiles", {"auth_user_id": session["user"]["id"], "email": email, "onboarding_completed": True,
                                   "onboarding_data": answers}, publishable,
             authorization=f"Bearer {session['access_token']}", prefer="resolution=merge-duplicates")
    return session["refresh_token"]


def newest_time_entry(data_dir, columns):
    """The newest time entry of any profile under the app's data folder, as the named columns."""
    newest = None
    for path in glob.glob(os.path.join(data_dir, "profiles", "*", "data.db")):
        try:
            with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2) as db:
                row = db.execute(f"SELECT start_time, {', '.join(columns)} FROM time_entries "
                                 "ORDER BY start_time DESC LIMIT 1").fetchone()
        except sqlite3.Error:
            continue
        if row and (newest is None or row[0] > newest[0]):
            newest = row
    return newest[1:] if newest else None


def stop_process(proc, timeout=10):
    """Ask a process this run started to end, then kill it if it has not within the timeout."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wait_for(check, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


def test_backend_script():
    """The page setting that points the app at the suite's own stand-in (hosted.env's address), for
    the front of a page script; empty without a stand-in, so the web build's address holds."""
    url = os.environ.get("ZENDARO_HOSTED_URL")
    key = os.environ.get("ZENDARO_HOSTED_PUBLISHABLE_KEY")
    if not (url and key):
        return ""
    return f"window.__ZENDARO_TEST_BACKEND__ = {json.dumps({'supabaseUrl': url, 'supabaseKey': key})};\n"


def probe_script(root, name, *before):
    """The probe with the shared bridge (and any probes it builds on) in front of it, as the one
    page script the program loads."""
    path = os.path.join(root, name)
    with open(path, "w") as out:
        out.write(test_backend_script())
        for part in ("probe_bridge.js", *before, name):
            with open(os.path.join(HERE, part)) as f:
                out.write(f.read())
    return path


class Instance:
    """One zendaro process with its own temporary HOME and XDG folders."""

    def __init__(self, program, root, name):
        self.root = os.path.join(root, name)
        self.env = dict(os.environ)
        for key, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")]:
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[key] = path
        self.env.update({
            "ZENDARO_SMOKE_SCRIPT": probe_script(self.root, "probe.js"),
            # Same pixels under Xvfb with less memory; no accessibility bus to start.
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        self.program = program
        self.proc = None

    @property
    def data(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Zendaro")

    @property
    def widget_log(self):
        return os.path.join(self.env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")

    def start(self):
        self.out = open(os.path.join(self.root, "stdout.txt"), "w+")
        self.err = open(os.path.join(self.root, "stderr.txt"), "w+")
        self.proc = subprocess.Popen([self.program], env=self.env, stdout=self.out, stderr=self.err)
        return self.proc

    def launch_again(self, timeout=20):
        return subprocess.run([self.program], env=self.env, capture_output=True, text=True, timeout=timeout)

    def stdout(self):
        with open(os.path.join(self.root, "stdout.txt")) as f:
            return f.read()

    def stderr(self):
        with open(os.path.join(self.root, "stderr.txt")) as f:
            return f.read()

    def log_lines(self):
        try:
            with open(self.widget_log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def stop(self):
        stop_process(self.proc)


class Session:
    """One signed-in program of a case and the helper processes it spawned beside it, with what its
    page probes report: the rules' decision lines (widget_cards_probe.js) and the widget's cards."""

    def __init__(self, app, root):
        self.app = app
        self.root = root
        self.main = None
        self.started = []

    def spawn(self, argv, name):
        log = open(os.path.join(self.root, f"{name}.txt"), "w")
        proc = subprocess.Popen(argv, stdout=log, stderr=log)
        self.started.append(proc)
        return proc

    def stop(self):
        for proc in reversed(self.started):
            stop_process(proc)
        self.started = []

    def rules(self):
        return [l.split("[NOTIFICATION_RULE] ", 1)[1] for l in self.app.log_lines() if l.startswith("[probe main] rule ")]

    def cards(self):
        return [l.split("card ", 1)[1] for l in self.app.log_lines() if l.startswith("[probe mini] card ")]


class WindowManager:
    """Openbox on the test display, for the cases that need window-manager frames."""

    def __init__(self, root):
        self.root = root
        self.proc = None

    def start(self):
        log = open(os.path.join(self.root, "openbox.txt"), "w")
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log)
        atexit.register(self.stop)
        running = lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        # A limit for a window manager that never starts: on two loaded cores openbox took over 10 s.
        assert wait_for(running, 60), "the window manager did not come up"

    def stop(self):
        stop_process(self.proc)


def client_window(title):
    """The id of a mapped client window with exactly this title, anywhere in the tree."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


def frame_extents(wid):
    """(left, right, top, bottom) of _NET_FRAME_EXTENTS, or None while the window manager set none."""
    out = subprocess.run(["xprop", "-id", hex(wid), "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def window_parent(wid):
    out = subprocess.run(["xwininfo", "-tree", "-id", hex(wid)], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Parent window id:" in line:
            return int(line.split("Parent window id:")[1].split()[0], 16)
    return None


def find_window(title, pid_started_after=None):
    for wid, name, w, h, x, y in top_windows():
        if name == title and w > 10:
            return (wid, name, w, h, x, y)
    return None


def data_snapshot(folder):
    """Every file of the data folder but the web view's own storage, with size and mtime."""
    seen = {}
    for base, dirs, files in os.walk(folder):
        if os.path.relpath(base, folder).split(os.sep)[0] == "webview":
            continue
        for name in files:
            path = os.path.join(base, name)
            st = os.stat(path)
            seen[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return seen


class Suite:
    def __init__(self, out):
        self.out = out
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def case(self, name, fn):
        try:
            outcome = fn()
            if outcome == "skip":
                self.skipped += 1
                print(f"[ SKIP ] {name}")
            else:
                self.passed += 1
                print(f"[  OK  ] {name}")
        except Exception:
            self.failed += 1
            print(f"[ FAIL ] {name}")
            traceback.print_exc()


def web_processes(program_pid):
    """Pids of the WebKit web processes the program started: other runs on the machine have
    web processes of their own, which come and go as they please."""
    parents, web = {}, set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if b"WebKitWebProcess" in f.read():
                    web.add(int(entry))
        except (OSError, ValueError, IndexError):
            pass

    def started_by_program(pid):
        while pid > 1:
            if pid == program_pid:
                return True
            pid = parents.get(pid, 0)
        return False
    return {pid for pid in web if started_by_program(pid)}


def web_process_environment(program_pid):
    """The environment of a WebKit web process the program started, as a dict, or None while there is none."""
    for pid in web_processes(program_pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                entries = f.read().decode(errors="replace").split("\0")
            return dict(e.split("=", 1) for e in entries if "=" in e)
        except OSError:
            continue
    return None


def start_run(prefix, groups=()):
    """The arguments every desktop test program takes, with an empty output folder and a fresh work
    folder; with `groups`, --group picks some of them (repeatable; all without one)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--result", required=True)
    if groups:
        parser.add_argument("--group", action="append", choices=groups)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    return args, tempfile.mkdtemp(prefix=prefix)


def finish_run(suite, args, work, names):
    """Keeps the named instances' output, removes the work folder and reports the counts."""
    for name in names:
        for stream in ("stdout.txt", "stderr.txt"):
            path = os.path.join(work, name, stream)
            if os.path.exists(path):
                shutil.copy(path, os.path.join(args.out, f"{name}-{stream}"))
    shutil.rmtree(work, ignore_errors=True)
    with open(args.result, "w") as f:
        f.write(f"{suite.passed} {suite.failed}\n")
    print(f"{suite.passed} passed, {suite.failed} failed, {suite.skipped} skipped")
    return 1 if suite.failed else 0
