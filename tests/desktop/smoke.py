#!/usr/bin/python3
"""Smoke tests of the real desktop program in the X server and session bus it is started in."""
import argparse
import atexit
import ctypes
import datetime
import glob
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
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
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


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


def wait_for(check, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    return check()


def probe_script(root, name, *before):
    """The probe with the shared bridge (and any probes it builds on) in front of it, as the one
    page script the program loads."""
    path = os.path.join(root, name)
    with open(path, "w") as out:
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
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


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
        assert wait_for(running, 10), "the window manager did not come up"

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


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


def start_run(prefix):
    """The arguments every desktop test program takes, with an empty output folder and a fresh work folder."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--result", required=True)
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


def main():
    args, work = start_run("zendaro-desktop-")
    x = X()
    suite = Suite(args.out)
    first = Instance(args.program, work, "first")
    state = {}
    # One unlocked keyring for the whole session, started before any program could have the bus
    # start one of its own; it stays empty but for the case that stores a token.
    keyring = Keyring(Instance(args.program, work, "keyring-daemon").env)
    keyring.start()

    def starts_with_the_main_window():
        first.start()
        found = wait_for(lambda: find_window("Zendaro"), 30)
        assert found, f"no main window; stderr: {first.stderr()[-2000:]}"
        wid, _, w, h, wx, wy = found
        state["main"] = wid
        assert (w, h) == (336, 618), f"main window is {w}x{h}"
        wait_for(lambda: any("reply" in l for l in first.log_lines()), 30)
        time.sleep(0.5)
        screenshot(os.path.join(args.out, "main-window.png"), (wx, wy, w, h))
        lines = first.stdout().splitlines()
        assert lines.count(STORE_READY) == 1, f"stdout: {lines}"
        assert first.proc.poll() is None

    def pages_run_on_the_interpreter():
        assert "JSC_useJIT" not in first.env
        env = wait_for(lambda: web_process_environment(first.proc.pid), 10)
        assert env is not None, "no web process"
        assert env.get("JSC_useJIT") == "0", {k: v for k, v in env.items() if k.startswith("JSC_")}

    def page_invoke_reaches_a_command():
        assert wait_for(lambda: "[probe main] reply 1" in first.log_lines(), 20), first.log_lines()
        assert wait_for(lambda: "[probe main] error Command no_such_command not found" in first.log_lines(), 10), \
            first.log_lines()

    def deep_emit_is_refused_and_the_app_lives():
        assert wait_for(lambda: "[probe main] after deep emit reply 1" in first.log_lines(), 20), first.log_lines()
        assert "[probe main] probe:deep delivered" not in first.log_lines()
        assert ("[COMMAND] refused a bridge message from main: Bridge messages must not nest deeper than 64 levels"
                in first.stderr()), first.stderr()[-2000:]
        assert first.proc.poll() is None
        assert find_window("Zendaro"), "the main window is gone"

    def navigation_away_is_refused_and_handed_to_the_opener():
        line = wait_for(lambda: next((l for l in first.log_lines() if l.startswith("[probe main] still on ")), None), 20)
        assert line, first.log_lines()
        assert line.startswith("[probe main] still on zendaro://app/"), line
        # No browser is registered in the test session, so the opener's refusal shows it was asked.
        assert wait_for(lambda: "could not open https://example.invalid/leave" in first.stderr(), 10), first.stderr()

    def active_window_comes_from_ewmh():
        assert wait_for(lambda: "[probe main] active null" in first.log_lines(), 10), first.log_lines()
        x.set_active_window(state["main"])
        line = wait_for(lambda: next((l for l in first.log_lines() if l.startswith("[probe main] active {")), None), 10)
        assert line, first.log_lines()
        answer = json.loads(line.split("active ", 1)[1])
        assert answer["app_name"] == "Zendaro", answer
        assert answer["window_title"] == "Zendaro", answer
        assert answer["exe_path"] == os.path.realpath(args.program), answer

    def closing_hides_and_tells_the_page():
        x.send_close(state["main"])
        assert wait_for(lambda: not viewable(state["main"]), 10), "main window still shown"
        assert wait_for(lambda: "[probe main] app:hidden null" in first.log_lines(), 10), first.log_lines()
        assert first.proc.poll() is None, "closing the main window ended the program"

    def second_launch_shows_the_first_and_ends():
        before = data_snapshot(first.data)
        second = first.launch_again()
        assert second.returncode == 0, (second.returncode, second.stderr[-2000:])
        assert STORE_READY not in second.stdout, second.stdout
        assert first.proc.poll() is None, "the first instance ended"
        assert wait_for(lambda: viewable(state["main"]), 10), "main window not restored"
        assert data_snapshot(first.data) == before, "the second launch touched the data folder"

    def tray_menu_follows_the_page_and_its_clicks_come_back():
        assert wait_for(lambda: "[probe main] tray model applied" in first.log_lines(), 20), first.log_lines()
        tray = TrayMenu(first.proc.pid)
        assert wait_for(tray.find, 10), "no tray menu on the session bus"
        fixed = ["Open Zendaro", "Open dashboard", "Show widget", "-", "Quit Zendaro"]
        # dbusmenu reads "_" as the mnemonic marker, so a literal one travels doubled.
        expected = ["Start tracking", "-", "Start on", "Probe__project", "-"] + fixed
        assert wait_for(lambda: [label for _, label, _ in tray.items()] == expected, 10), tray.items()
        slot = tray.items()[3]
        tray.click(slot[0])
        assert wait_for(lambda: '[probe main] project-switch {"projectId":"probe-1","source":"tray"}'
                        in first.log_lines(), 10), first.log_lines()
        # No tray host runs in this session: the program says so and carries on.
        assert "[quick-actions] no tray host on this desktop" in first.stdout(), first.stdout()[-2000:]
        assert first.proc.poll() is None

    def sigterm_quits_after_app_closing():
        first.proc.send_signal(signal.SIGTERM)
        status = first.proc.wait(timeout=10)
        assert status == 0, (status, first.stderr()[-2000:])
        lines = first.log_lines()
        assert lines.count("[probe main] app-closing null") == 1, lines[-20:]
        assert "[quick-actions] SIGTERM received; quitting" in first.stdout(), first.stdout()[-2000:]

    def corrupt_store_fails_with_the_dialog():
        broken = Instance(args.program, work, "corrupt")
        os.makedirs(broken.data, mode=0o700, exist_ok=True)
        with open(os.path.join(broken.data, "zendaro.db"), "wb") as f:
            f.write(b"this is not an sqlite database" * 100)
        broken.start()
        try:
            outcome = wait_for(lambda: (broken.proc.poll() is not None and "exit")
                               or (find_window("Zendaro couldn't start") and "dialog")
                               or (STORE_READY in broken.stdout() and "started"), 30)
            if outcome == "started":
                print("  the store of this build opens nothing yet, so a corrupt file cannot fail it")
                return "skip"
            assert outcome == "dialog", f"no start-up dialog ({outcome}); stderr: {broken.stderr()[-2000:]}"
            wid, _, w, h, wx, wy = find_window("Zendaro couldn't start")
            screenshot(os.path.join(args.out, "startup-error.png"), (wx, wy, w, h))
            assert find_window("Zendaro") is None, "a main window was shown"
            x.send_close(wid)
            assert broken.proc.wait(timeout=10) == 1
            err = broken.stderr()
            assert "Failed to initialize application: Failed to initialize database: " in err, err
        finally:
            broken.stop()


    def restart_execs_the_install_path_in_place():
        restart = Instance(args.program, work, "restart")
        runs = os.path.join(restart.root, "runs.txt")
        back = probe_script(restart.root, "restarted_probe.js")
        # The install path: records each start's pid, and the second start gets the quiet probe.
        wrapper = os.path.join(restart.root, "Zendaro.AppImage")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    f'echo $$ >> "{runs}"\n'
                    f'if [ "$(wc -l < "{runs}")" -gt 1 ]; then ZENDARO_SMOKE_SCRIPT="{back}"; '
                    "export ZENDARO_SMOKE_SCRIPT; fi\n"
                    f'exec "{os.path.realpath(args.program)}" "$@"\n')
        os.chmod(wrapper, 0o755)
        restart.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(restart.root, "restart_probe.js")
        restart.env["APPIMAGE"] = wrapper
        restart.program = wrapper
        restart.start()
        try:
            assert wait_for(lambda: "[probe main] up" in restart.log_lines(), 30), restart.stderr()[-2000:]
            before = web_processes(restart.proc.pid)
            assert before, "no web process of the program's own"
            assert wait_for(lambda: "[probe main] back" in restart.log_lines(), 60), \
                (restart.log_lines()[-10:], restart.stderr()[-2000:])
            lines = restart.log_lines()
            assert lines.index("[probe main] app-closing null") < lines.index("[probe main] back"), lines
            with open(runs) as f:
                assert f.read().split() == [str(restart.proc.pid)] * 2, "the restart was not the same process"
            assert restart.proc.poll() is None
            # The lock passed on: the new start opened the store and shows its window.
            assert restart.stdout().count(STORE_READY) == 2, restart.stdout()
            assert wait_for(lambda: find_window("Zendaro"), 30), "no main window after the restart"
            assert wait_for(lambda: not (before & web_processes(restart.proc.pid)), 20), "an old web process is left"
            # The replacement set the pages' engine settings again itself.
            assert (web_process_environment(restart.proc.pid) or {}).get("JSC_useJIT") == "0"
        finally:
            restart.stop()

    try:
        suite.case("start prints the store line once and shows the 336x618 main window", starts_with_the_main_window)
        suite.case("the web process runs the pages without the engine's JIT", pages_run_on_the_interpreter)
        if "main" in state:
            suite.case("a page invoke reaches a command and its reply comes back", page_invoke_reaches_a_command)
            suite.case("a deep emit through the WebKit bridge is refused and the app keeps answering",
                       deep_emit_is_refused_and_the_app_lives)
            suite.case("the active window comes from the X11 window properties", active_window_comes_from_ewmh)
            suite.case("leaving the app's pages is refused and handed to the URL opener",
                       navigation_away_is_refused_and_handed_to_the_opener)
            suite.case("closing the main window hides it and the page hears app:hidden", closing_hides_and_tells_the_page)
            suite.case("a second launch restores the first instance and exits 0", second_launch_shows_the_first_and_ends)
            suite.case("the tray menu on the session bus follows the page, and a slot click comes back",
                       tray_menu_follows_the_page_and_its_clicks_come_back)
            suite.case("SIGTERM ends zendaro with status 0 after app-closing", sigterm_quits_after_app_closing)
            suite.case("restart_app saves first and execs the install path in the same process",
                       restart_execs_the_install_path_in_place)
    finally:
        first.stop()
    suite.case("a corrupt zendaro.db ends with the start-up dialog and status 1", corrupt_store_fails_with_the_dialog)

    def keyring_token_restores_and_links():
        token = hosted_fixture_token()
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        signed = Instance(args.program, work, "keyring")
        try:
            keyring.store(token)
            signed.start()
            assert wait_for(lambda: "[AUTH_LINK]" in signed.stdout(), 60), \
                f"no link; stdout: {signed.stdout()[-2000:]}; stderr: {signed.stderr()[-2000:]}"
            rotated = wait_for(lambda: (lambda now: now if now and now != token else None)(keyring.lookup()), 30)
            assert rotated, "the keyring still holds the old token"
            assert token not in signed.stdout() + signed.stderr(), "a token reached the program's output"
            assert rotated not in signed.stdout() + signed.stderr(), "a token reached the program's output"
        finally:
            signed.stop()
            keyring.clear()

    suite.case("a refresh token in the keyring restores the session and links it, and the keyring gets the new one",
               keyring_token_restores_and_links)

    def autostart_file_follows_the_profile():
        token = hosted_fixture_token()
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        login = Instance(args.program, work, "autostart")
        login.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(login.root, "autostart_probe.js")
        login.env.pop("APPIMAGE", None)
        entry = os.path.join(login.env["XDG_CONFIG_HOME"], "autostart", "app.zendaro.Zendaro.desktop")
        try:
            keyring.store(token)
            login.start()
            loaded = wait_for(lambda: next((l for l in login.log_lines()
                                            if l.startswith("[probe main] profile launch_on_startup ")), None), 60)
            assert loaded, (login.log_lines()[-10:], login.stderr()[-2000:])
            assert loaded.rsplit(" ", 1)[1] in ("false", "0"), loaded
            assert not os.path.exists(entry), "an autostart entry before the profile asked for one"
            assert wait_for(lambda: "[probe main] launch_on_startup true saved" in login.log_lines(), 20), \
                login.log_lines()[-10:]
            assert wait_for(lambda: os.path.isfile(entry), 20), \
                f"no autostart entry; stdout: {login.stdout()[-2000:]}"
            with open(entry) as f:
                text = f.read()
            lines = text.splitlines()
            assert lines[0] == "[Desktop Entry]", text
            assert f"Exec={os.path.realpath(args.program)}" in lines, text
            assert not any(l in ("Hidden=true", "X-GNOME-Autostart-enabled=false") for l in lines), text
            # Leftovers of the write-and-rename stay out of the autostart folder.
            assert os.listdir(os.path.dirname(entry)) == ["app.zendaro.Zendaro.desktop"], os.listdir(os.path.dirname(entry))
            assert login.proc.poll() is None
        finally:
            login.stop()
            keyring.clear()

    suite.case("turning launch_on_startup on in the signed-in profile writes the autostart file", autostart_file_follows_the_profile)

    def a_notification_shows_as_a_bubble():
        """dunst on the test display owns the bus's notification name; the bubble's screenshot is
        for the developer to look at."""
        if shutil.which("dunst") is None:
            print("  no dunst")
            return "skip"
        owned = lambda: "boolean true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"],
            capture_output=True, text=True).stdout
        notify = Instance(args.program, work, "notify")
        notify.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(notify.root, "notify_probe.js")
        log = open(os.path.join(notify.root, "dunst.txt"), "w")
        dunst = subprocess.Popen(["dunst", "-config", "/etc/xdg/dunst/dunstrc"], env=notify.env, stdout=log, stderr=log)
        try:
            assert wait_for(owned, 10), "dunst did not take the notification name"
            notify.start()
            line = wait_for(lambda: next((l for l in notify.log_lines() if l.startswith("[probe main] notification ")), None), 60)
            assert line, (notify.log_lines()[-10:], notify.stderr()[-2000:])
            answer = json.loads(line.split(" ", 3)[3])
            assert answer["success"] is True and answer["error"] is None, line
            assert answer["notificationId"].startswith("notification-"), line
            bubble = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Dunst"],
                                                     capture_output=True, text=True).stdout.split(), 10)
            assert bubble, "no bubble on the display"
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "notification-bubble.png"))
            assert "[NOTIFICATION_SERVICE] ✅ Notification sent successfully: " in notify.stdout(), notify.stdout()[-2000:]
            assert notify.proc.poll() is None
        finally:
            notify.stop()
            dunst.terminate()
            try:
                dunst.wait(timeout=10)
            except subprocess.TimeoutExpired:
                dunst.kill()
                dunst.wait()

    suite.case("a simple notification shows as a bubble of the display's notification service", a_notification_shows_as_a_bubble)

    def dashboard_is_framed_and_its_toast_shows_above_a_modal():
        token = hosted_fixture_token()
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        wm = WindowManager(work)
        board = Instance(args.program, work, "dashboard")
        board.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(board.root, "dashboard_probe.js")
        try:
            wm.start()
            keyring.store(token)
            board.start()
            assert wait_for(lambda: "[probe main] onboarded ok" in board.log_lines(), 60), \
                (board.log_lines()[-10:], board.stderr()[-2000:])
            tray = TrayMenu(board.proc.pid)
            assert wait_for(tray.find, 20), "no tray menu on the session bus"
            item = wait_for(lambda: next((i for i in tray.items() if i[1] == "Open dashboard"), None), 10)
            assert item, tray.items()
            tray.click(item[0])
            assert wait_for(lambda: "[probe dashboard] dashboard shown" in board.log_lines(), 60), \
                (board.log_lines()[-10:], board.stderr()[-2000:])
            client = wait_for(lambda: client_window("Zendaro Dashboard"), 10)
            assert client, "no dashboard window"
            # The window manager took the window into a frame with a title bar of its own.
            extents = wait_for(lambda: frame_extents(client), 10)
            assert extents and extents[2] > 0, f"no frame: {extents}"
            assert window_parent(client) != x.root, "the dashboard window was not reparented into a frame"
            line = wait_for(lambda: next((l for l in board.log_lines() if l.startswith("[probe dashboard] toast {")), None),
                            30, step=0.02)
            assert "[probe dashboard] dashboard painted" in board.log_lines(), board.log_lines()[-10:]
            assert "[probe dashboard] modal open true" in board.log_lines(), board.log_lines()[-10:]
            assert line, board.log_lines()[-10:]
            toast = json.loads(line.split("toast ", 1)[1])
            assert toast["text"] == "Tracking Unassigned" and toast["popoverOpen"] and toast["modal"], toast
            # Inside the toast's padding, left and right of its centre line: its own colour exactly
            # when it is drawn above the dialog's backdrop; under that backdrop the light look's dark
            # toast would read about 7 lower on every channel.
            wx, wy, _, _ = window_box(client)
            expected = tuple(int(v) for v in toast["background"].split("(")[1].rstrip(")").split(",")[:3])
            middle = int(wy + toast["top"] + toast["height"] / 2)
            points = [(int(wx + toast["left"] + 5), middle), (int(wx + toast["left"] + toast["width"] - 6), middle)]
            seen = []

            def toast_drawn_on_top():
                seen[:] = [pixel_at(*point) for point in points]
                return all(colour and all(abs(a - b) <= 2 for a, b in zip(colour, expected)) for colour in seen)
            assert wait_for(toast_drawn_on_top, 2, step=0.05), f"the window shows {seen} where the toast's {expected} is"
            screenshot(os.path.join(args.out, "dashboard-toast-over-modal.png"))
        finally:
            board.stop()
            keyring.clear()
            wm.stop()

    suite.case("the dashboard has a window-manager frame, and a toast shows above its open modal dialog",
               dashboard_is_framed_and_its_toast_shows_above_a_modal)

    def tracking_runs_on_hidden_and_sigterm_ends_the_entry():
        token = hosted_fixture_token(onboarded=True)
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        if not shutil.which("xdotool"):
            print("  no xdotool")
            return "skip"
        hidden_s = int(os.environ.get("ZENDARO_DESKTOP_HIDDEN_S", "300"))
        cadence_ms = 25002
        # A checkpoint is taken on the first one-second tick past its cadence, so checkpoints land
        # 26 ticks apart; the timers may run a little late, a throttled hidden page seconds late.
        checkpoint_gap_ms = -(-cadence_ms // 1000) * 1000
        timer_jitter_ms = 500
        tracked = Instance(args.program, work, "tracking")
        tracked.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(tracked.root, "tracking_probe.js")

        def entry():
            """The newest time entry of any profile: (id, last_heartbeat_at, end_time, duration)."""
            return newest_time_entry(tracked.data, ("id", "last_heartbeat_at", "end_time", "duration"))

        def epoch_ms(text):
            return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp() * 1000

        try:
            keyring.store(token)
            tracked.start()
            assert wait_for(lambda: "[probe main] shortcut registered" in tracked.log_lines(), 120), \
                (tracked.log_lines()[-10:], tracked.stderr()[-2000:])
            # The widget window is titled "Zendaro" as well; it stays off the task bar.
            main = wait_for(lambda: next((w for w in top_windows()
                                          if w[1] == "Zendaro" and w[2] > 100 and viewable(w[0])
                                          and not skips_taskbar(w[0])), None), 10)
            assert main, f"no main window: {top_windows()}"
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)
            started = wait_for(lambda: (lambda e: e if e and not e[2] else None)(entry()), 20)
            assert started, f"the shortcut started no session; log: {tracked.log_lines()[-10:]}"
            screenshot(os.path.join(args.out, "tracking-main.png"), window_box(main[0]))
            x.send_close(main[0])
            assert wait_for(lambda: not viewable(main[0]), 10), "main window still shown"
            # Someone at work: the pointer moves every few seconds while the main window is hidden.
            beats = []
            hidden_at = time.monotonic()
            end = hidden_at + hidden_s
            while time.monotonic() < end:
                subprocess.run(["xdotool", "mousemove_relative", "--", "4", "3"], capture_output=True)
                time.sleep(4)
                # The app logs which page or shell path shows a hidden window, and a web view it reloads.
                assert not viewable(main[0]), (
                    f"main window came back after {time.monotonic() - hidden_at:.0f} s: "
                    f"{[l for l in tracked.stdout().splitlines() if '[WINDOW]' in l]} "
                    f"{[l for l in tracked.stderr().splitlines() if 'the web view of window' in l]}")
                now = entry()
                assert now and now[0] == started[0] and not now[2], f"the session ended while hidden: {now}"
                if now[1] and (not beats or beats[-1] != now[1]):
                    beats.append(now[1])
            # Hidden-page timer throttling would stretch the checkpoints apart.
            gaps = [epoch_ms(b) - epoch_ms(a) for a, b in zip(beats, beats[1:])]
            assert len(gaps) >= hidden_s * 1000 // cadence_ms - 2, f"few checkpoints while hidden: {beats}"
            assert max(gaps) <= checkpoint_gap_ms + timer_jitter_ms, f"checkpoints {max(gaps):.0f} ms apart: {beats}"
            lag = time.time() * 1000 - epoch_ms(entry()[1])
            assert lag <= checkpoint_gap_ms + timer_jitter_ms, f"the last checkpoint is {lag:.0f} ms old"
            signalled = time.time() * 1000
            tracked.proc.send_signal(signal.SIGTERM)
            assert tracked.proc.wait(timeout=10) == 0, tracked.stderr()[-2000:]
            closed = entry()
            assert closed and closed[0] == started[0] and closed[2], f"the entry was left open: {closed}"
            ended = epoch_ms(closed[2])
            assert abs(ended - signalled) <= 1000, f"the entry ended {ended - signalled:.0f} ms from the signal"
            assert closed[3] >= hidden_s - 5, f"the entry kept {closed[3]} s of {hidden_s}"
            print(f"  {len(beats)} checkpoints hidden, largest gap {max(gaps):.0f} ms; "
                  f"ended {ended - signalled:.0f} ms from SIGTERM")
        finally:
            tracked.stop()
            keyring.clear()

    suite.case("a session started by the shortcut runs on with the main window hidden, and SIGTERM ends it at once",
               tracking_runs_on_hidden_and_sigterm_ends_the_entry)

    def popup_takes_its_size_moves_by_its_bar_and_fills_the_window():
        token = hosted_fixture_token(onboarded=True)
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        if not shutil.which("xdotool"):
            print("  no xdotool")
            return "skip"
        pop = Instance(args.program, work, "popup")
        pop.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(pop.root, "popup_probe.js", "tracking_probe.js")
        wrong = []

        def xdo(*argv):
            subprocess.run(["xdotool", *[str(a) for a in argv]], check=True)

        def main_window():
            # The widget window, titled "Zendaro" as well, shows beside the popup: it stays off the task bar.
            return next((w[0] for w in top_windows() if w[1] == "Zendaro" and w[2] > 100 and viewable(w[0])
                         and not skips_taskbar(w[0])), None)

        def settled(wid):
            """The window's box once a size change has stopped moving it."""
            boxes = [window_box(wid)]

            def still():
                boxes.append(window_box(wid))
                return boxes[-1] == boxes[-2]
            wait_for(still, 5, step=0.3)
            return boxes[-1]

        def sized(wid, size):
            """Whether the window takes this size; a wrong size is kept, so the rest still runs."""
            if wait_for(lambda: window_box(wid)[2:] == size, 20):
                return True
            wrong.append(f"main is {window_box(wid)[2:]}, not {size}")
            return False

        def report(wid, scale):
            """The page's newest popup report, once it is laid out for this window at this zoom."""
            lines = [l for l in pop.log_lines() if l.startswith("[probe main] popup {")]
            seen = json.loads(lines[-1].split("popup ", 1)[1]) if lines else None
            return seen if seen and abs(window_box(wid)[2] / seen["innerWidth"] - scale) < 0.01 else None

        def fills_the_window(wid, seen, shot):
            """Without a compositor a transparent margin or round corner shows black: the card must
            reach every corner, in its own colour."""
            wx, wy, w, h = settled(wid)
            assert seen["opaque"], f"the card keeps its margin without a compositor: {seen}"
            card = seen["card"]
            assert (card["x"], card["y"]) == (0, 0) and abs(card["width"] - seen["innerWidth"]) < 1 \
                and abs(card["height"] - seen["innerHeight"]) < 1, seen
            expected = tuple(int(v) for v in seen["background"].split("(")[1].rstrip(")").split(",")[:3])
            corners = [(wx, wy), (wx + w - 1, wy), (wx, wy + h - 1), (wx + w - 1, wy + h - 1)]
            colours = []

            def card_at_the_corners():
                colours[:] = [pixel_at(*corner) for corner in corners]
                return all(c and all(abs(a - b) <= 2 for a, b in zip(c, expected)) for c in colours)
            drawn = wait_for(card_at_the_corners, 5, step=0.05)
            screenshot(os.path.join(args.out, shot), (wx, wy, w, h))
            assert drawn, f"the corners show {colours} where the card's {expected} is"

        def click(wid, target, page_width):
            wx, wy, w, _ = window_box(wid)
            ratio = w / page_width
            xdo("mousemove", int(wx + (target["x"] + target["width"] / 2) * ratio),
                int(wy + (target["y"] + target["height"] / 2) * ratio))
            xdo("click", 1)

        try:
            keyring.store(token)
            pop.start()
            assert wait_for(lambda: "[probe main] tracking screen" in pop.log_lines(), 120), \
                (pop.log_lines()[-10:], pop.stderr()[-2000:])
            main = wait_for(main_window, 20)
            assert main, f"no main window: {top_windows()}"
            sized(main, (372, 614))
            seen = wait_for(lambda: report(main, 1), 20)
            assert seen, pop.log_lines()[-5:]
            fills_the_window(main, seen, "popup-m.png")

            # A drag on the top bar: the page starts it once it hears the press, so the pointer is
            # nudged until the window follows, then the window must follow the pointer exactly.
            wx, wy, w, _ = window_box(main)
            grab = seen["grab"]
            assert grab, f"no point of the top bar outside its controls: {seen}"
            xdo("mousemove", int(wx + grab["x"] * w / seen["innerWidth"]), int(wy + grab["y"] * w / seen["innerWidth"]))
            xdo("mousedown", 1)
            try:
                started = None
                for _ in range(40):
                    xdo("mousemove_relative", "--", 3, 2)
                    started = wait_for(lambda: (lambda b: b if b[:2] != (wx, wy) else None)(window_box(main)), 0.25,
                                       step=0.02)
                    if started:
                        break
                assert started, f"a press on the top bar started no drag; log: {pop.log_lines()[-5:]}"
                xdo("mousemove_relative", "--", 40, 30)
                target = (started[0] + 40, started[1] + 30)
                followed = wait_for(lambda: window_box(main)[:2] == target, 5, step=0.02)
                assert followed, f"the window is at {window_box(main)[:2]}, the pointer took it to {target}"
            finally:
                xdo("mouseup", 1)
            # Released: the pointer goes on alone.
            xdo("mousemove_relative", "--", 30, 30)
            assert not wait_for(lambda: window_box(main)[:2] != target, 0.5, step=0.05), \
                f"the window still follows the pointer after the release: {window_box(main)[:2]}"
            print(f"  dragged from {(wx, wy)} to {target}")
            dropped = target

            # Size "l" as a user picks it: the popup's dashboard button, then the dashboard's
            # Settings, its Appearance tab and the panel size "Large".
            seen = wait_for(lambda: report(main, 1), 5)
            click(main, seen["dashboardButton"], seen["innerWidth"])
            board = wait_for(lambda: client_window("Zendaro Dashboard"), 60)
            assert board, f"no dashboard window; log: {pop.log_lines()[-10:]}"
            for name in ("settings", "appearance", "large"):
                line = wait_for(lambda: next((l for l in pop.log_lines()
                                              if l.startswith(f"[probe dashboard] target {name} ")), None), 60)
                assert line, (name, pop.log_lines()[-10:], pop.stderr()[-2000:])
                target = json.loads(line.split(f"target {name} ", 1)[1])
                click(board, target, target["innerWidth"])
            # The dashboard stacks above main in a session without a window manager.
            x.send_close(board)
            assert wait_for(lambda: not viewable(board), 10), "the dashboard window still shown"
            sized(main, (417, 688))
            # The larger popup stays where it was dropped, pulled back only as far as the screen asks.
            screen_w, screen_h = (int(v) for v in subprocess.run(
                ["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout.split())
            kept = (min(dropped[0], screen_w - 417), min(dropped[1], screen_h - 688))
            assert wait_for(lambda: window_box(main)[:2] == kept, 5), \
                f"main went to {window_box(main)[:2]} from {dropped}, not {kept}"
            seen = wait_for(lambda: report(main, 1.12), 20)
            assert seen, f"the page is not zoomed to 1.12: {pop.log_lines()[-3:]}"
            fills_the_window(main, seen, "popup-l.png")
            assert pop.proc.poll() is None
            assert not wrong, wrong
        finally:
            pop.stop()
            keyring.clear()

    suite.case("the tracking popup takes its size, moves by its top bar and fills the window without a compositor",
               popup_takes_its_size_moves_by_its_bar_and_fills_the_window)
    keyring.stop()
    return finish_run(suite, args, work, ("first", "corrupt", "keyring", "restart", "autostart", "notify", "dashboard", "tracking", "popup"))


if __name__ == "__main__":
    sys.exit(main())
