#!/usr/bin/python3
"""The input activity monitor and the window probe of the real desktop program, on the X server
and the private session bus it is started in."""
import ctypes
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kit import (Instance, Suite, X, client_window, finish_run, probe_script, start_run, stop_process,  # noqa: E402
                 top_windows, wait_for)

EMITTED = "[ACTIVITY_MONITOR] ✅ Event emitted to frontend"
NO_SOURCE = "System idle time is not available in this desktop session"
HEARTBEAT = "[ACTIVITY_MONITOR] 💓 Still monitoring..."


def activity_instance(program, root, name, **env):
    instance = Instance(program, root, name)
    instance.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(instance.root, "activity_probe.js")
    instance.env.pop("WAYLAND_DISPLAY", None)
    instance.env.update(env)
    return instance


# A plain GTK window of the suite's own, placed where the test says.
TARGET_WINDOW = """
import gi, sys
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="Anchor target")
w.set_default_size(300, 200)
w.move(500, 200)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def last_anchor(instance):
    found = lines_with(instance, "[activity] anchor ")
    return json.loads(found[-1].split("anchor ", 1)[1]) if found else "none yet"


def absolute_geometry(wid):
    out = subprocess.run(["xwininfo", "-id", hex(wid)], capture_output=True, text=True).stdout
    read = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
    return read("Absolute upper-left X"), read("Absolute upper-left Y"), read("Width"), read("Height")


def set_frame_extents(x, wid, extents):
    """_NET_FRAME_EXTENTS as a window manager sets it around a client."""
    values = (ctypes.c_ulong * len(extents))(*extents)
    x.lib.XChangeProperty(x.display, wid, x.atom("_NET_FRAME_EXTENTS"), 6, 32, 0, values, len(extents))  # 6 = XA_CARDINAL
    x.lib.XFlush(x.display)


def lines_with(instance, prefix):
    return [l for l in instance.log_lines() if l.startswith(prefix)]


def last_active(instance):
    found = lines_with(instance, "[activity] active ")
    return json.loads(found[-1].split("active ", 1)[1]) if found else "none yet"


def x_sockets(pid):
    """Socket descriptors of the process: a connection opened per round or probe shows here."""
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:"):
                count += 1
        except OSError:
            pass
    return count


def force_x_screen_saver(x, on):
    """Turns the X server's own screen saver on, or off as input would."""
    x.lib.XForceScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.lib.XForceScreenSaver(x.display, 1 if on else 0)  # ScreenSaverActive, ScreenSaverReset
    x.lib.XFlush(x.display)


class ScreenSaver:
    """GNOME's screen saver service, as dbusmock's template plays it on the session bus."""

    def __init__(self):
        self.proc = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "gnome_screensaver"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        from gi.repository import Gio
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def ready(self):
        from gi.repository import GLib
        try:
            self.bus.call_sync("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                               "GetActive", None, None, 0, 1000, None)
            return True
        except GLib.Error:
            return False

    def set_active(self, active):
        from gi.repository import GLib
        self.bus.call_sync("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive",
                           GLib.Variant("(b)", (active,)), None, 0, 3000, None)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def main():
    args, work = start_run("zendaro-activity-")
    x = X()
    suite = Suite(args.out)
    app = activity_instance(args.program, work, "x11")
    state = {}

    def starts_and_monitors():
        app.start()
        # The tray's icon window shares the name: the main window is the big one.
        found = wait_for(lambda: next((w for w in top_windows() if w[1] == "Zendaro" and w[2] > 100), None), 30)
        assert found, f"no main window: {top_windows()}; stderr: {app.stderr()[-2000:]}"
        state["main"] = found[0]
        assert wait_for(lambda: "[activity] start ok" in app.log_lines(), 20), app.log_lines()[-10:]
        assert wait_for(lambda: lines_with(app, "[activity] probes 1"), 10), app.log_lines()[-10:]
        state["sockets"] = x_sockets(app.proc.pid)

    def a_mouse_move_reaches_the_page():
        before = len(lines_with(app, "[activity] system-activity "))
        moved = time.monotonic()
        subprocess.run(["xdotool", "mousemove", "200", "300"], check=True)
        assert wait_for(lambda: len(lines_with(app, "[activity] system-activity ")) > before, 5), app.log_lines()[-10:]
        waited = time.monotonic() - moved
        assert waited < 3, f"the event took {waited:.1f} s"
        line = lines_with(app, "[activity] system-activity ")[-1]
        instant, seen = map(int, re.match(r"\[activity\] system-activity (\d+) at (\d+)", line).groups())
        assert 0 <= seen - instant < 3000, line
        assert EMITTED in app.stdout(), app.stdout()[-2000:]

    def resting_hands_send_nothing():
        # Past the 2 s input limit, then three quiet seconds.
        time.sleep(2.5)
        before = len(lines_with(app, "[activity] system-activity "))
        time.sleep(3)
        assert len(lines_with(app, "[activity] system-activity ")) == before, app.log_lines()[-10:]

    def the_active_window_is_the_main_window():
        expected = {"app_name": "Zendaro", "window_title": "Zendaro", "exe_path": os.path.realpath(args.program)}
        x.set_active_window(state["main"])
        # The probe before the switch may still be the last line: wait for the one after it.
        assert wait_for(lambda: last_active(app) == expected, 10), (last_active(app), app.log_lines()[-10:])

    def an_id_naming_no_window_is_no_window():
        x.set_active_window(0x7ffffff0)
        assert wait_for(lambda: last_active(app) is None, 10), app.log_lines()[-10:]
        assert app.proc.poll() is None, app.stderr()[-2000:]
        x.set_active_window(state["main"])
        assert wait_for(lambda: isinstance(last_active(app), dict), 10), app.log_lines()[-10:]

    def a_locked_screen_shows_no_window():
        saver = ScreenSaver()
        try:
            assert wait_for(saver.ready, 10), "no screen saver mock on the bus"
            saver.set_active(True)
            assert wait_for(lambda: last_active(app) is None, 10), app.log_lines()[-10:]
            saver.set_active(False)
            assert wait_for(lambda: isinstance(last_active(app), dict), 10), app.log_lines()[-10:]
        finally:
            saver.stop()

    def the_x_screen_saver_shows_no_window():
        x.set_active_window(state["main"])
        assert wait_for(lambda: isinstance(last_active(app), dict), 10), app.log_lines()[-10:]
        force_x_screen_saver(x, True)
        try:
            assert wait_for(lambda: last_active(app) is None, 10), app.log_lines()[-10:]
        finally:
            force_x_screen_saver(x, False)
        assert wait_for(lambda: isinstance(last_active(app), dict), 10), app.log_lines()[-10:]

    def no_connection_is_opened_per_round_or_probe():
        # Sixty rounds of the sampler, and by then well over sixty probes.
        assert wait_for(lambda: app.stdout().count(HEARTBEAT) >= 6, 75, step=0.5), app.stdout()[-2000:]
        assert lines_with(app, "[activity] probes 60"), app.log_lines()[-10:]
        assert x_sockets(app.proc.pid) == state["sockets"], (x_sockets(app.proc.pid), state["sockets"])

    def wayland_fails_the_start_with_the_text():
        other = activity_instance(args.program, work, "wayland", WAYLAND_DISPLAY="wayland-test")
        other.start()
        try:
            assert wait_for(lambda: f"[activity] start error {NO_SOURCE}" in other.log_lines(), 30), \
                (other.log_lines()[-10:], other.stderr()[-2000:])
            x.set_active_window(state["main"])
            assert wait_for(lambda: lines_with(other, "[activity] active "), 10), other.log_lines()[-10:]
            assert last_active(other) is None, other.log_lines()[-10:]
            assert "Wayland" in other.stderr(), other.stderr()[-2000:]
        finally:
            other.stop()

    def the_anchor_is_the_active_windows_frame_centre():
        target = subprocess.Popen(["/usr/bin/python3", "-c", TARGET_WINDOW])
        try:
            assert wait_for(lambda: client_window("Anchor target"), 15), "the target window did not map"
            wid = client_window("Anchor target")
            left, top, width, height = absolute_geometry(wid)
            x.set_active_window(wid)
            expected = [left + width // 2, top + height // 2]
            assert wait_for(lambda: last_anchor(app) == expected, 10), (last_anchor(app), expected)
            # A frame 4 px at the sides, a 24 px title bar, a 6 px handle: the centre moves up by 9.
            set_frame_extents(x, wid, (4, 4, 24, 6))
            framed = [left - 4 + (width + 8) // 2, top - 24 + (height + 30) // 2]
            assert wait_for(lambda: last_anchor(app) == framed, 10), (last_anchor(app), framed)
            # Zendaro's own window in front: no anchor, so the widget goes by the pointer.
            x.set_active_window(state["main"])
            assert wait_for(lambda: last_anchor(app) is None, 10), last_anchor(app)
            x.set_active_window(wid)
            assert wait_for(lambda: last_anchor(app) == framed, 10), (last_anchor(app), framed)
            set_frame_extents(x, wid, (4, 4, 24))
            assert wait_for(lambda: last_anchor(app) is None, 10), ("three extents are no frame", last_anchor(app))
            set_frame_extents(x, wid, (0, 0, 0, 0))
            assert wait_for(lambda: last_anchor(app) == expected, 10), (last_anchor(app), expected)
            x.set_active_window(0)
            assert wait_for(lambda: last_anchor(app) is None, 10), ("no active window", last_anchor(app))
        finally:
            stop_process(target)

    try:
        suite.case("monitoring starts in the main window's page", starts_and_monitors)
        if "main" in state:
            suite.case("a mouse move reaches the page as system-activity within two seconds",
                       a_mouse_move_reaches_the_page)
            suite.case("resting hands send nothing for three seconds", resting_hands_send_nothing)
            suite.case("the active window is the main window with its class, title and binary",
                       the_active_window_is_the_main_window)
            suite.case("an active window id naming no window answers null and the program lives on",
                       an_id_naming_no_window_is_no_window)
            suite.case("while the session's screen saver is active the probe answers null",
                       a_locked_screen_shows_no_window)
            suite.case("while the X screen saver is on the probe answers null", the_x_screen_saver_shows_no_window)
            suite.case("sixty rounds and probes open no further X connection", no_connection_is_opened_per_round_or_probe)
            suite.case("the anchor is the active window's frame centre, and null for Zendaro's own window",
                       the_anchor_is_the_active_windows_frame_centre)
            suite.case("with WAYLAND_DISPLAY set the start fails with the text", wayland_fails_the_start_with_the_text)
    finally:
        app.stop()
    return finish_run(suite, args, work, ("x11", "wayland"))


if __name__ == "__main__":
    sys.exit(main())
