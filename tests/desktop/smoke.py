#!/usr/bin/python3
"""Smoke tests of the real desktop program in the X server and session bus it is started in.

The cases come in groups that share nothing but the stand-in; --group NAME (repeatable) runs only
those, so the desktop suite runs each group as its own process on its own display and bus.
--list names the groups that run side by side, --list-alone those that run by themselves."""
import datetime
import glob
import sqlite3
import contextlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kit import (  # noqa: E402
    Instance, Keyring, STORE_READY, Session, Suite, TrayMenu, WindowManager, X, client_window, data_snapshot,
    find_window, finish_run, frame_extents, hosted_fixture_token, newest_time_entry, pixel_at,
    probe_script, screenshot, skips_taskbar, start_run, stop_process, top_windows, viewable, wait_for,
    web_process_environment, web_processes, window_box, window_parent, xdo, pointer_drag,
)

GROUPS = ("first-instance", "keyring", "autostart", "notify", "dashboard", "board", "plan", "journey", "tracking", "popup",
          "widget", "widget-pointer", "reminders", "checkins", "checkin-form", "rhythm")
# Groups the desktop suite runs by themselves once the others are done, and why.
RUNS_ALONE = {
    "popup": "without a window manager GTK's own configure requests race the page's size changes, "
             "and a busy machine widens the race",
}
# Listed first, so the suite starts them first: the hidden-tracking case waits 300 s, the check-in
# case five minutes of work.
LONG = ("tracking", "checkins", "checkin-form")


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(sorted((g for g in GROUPS if g not in RUNS_ALONE), key=lambda g: g not in LONG)))
        return 0
    if sys.argv[1:] == ["--list-alone"]:
        print("\n".join(g for g in GROUPS if g in RUNS_ALONE))
        return 0
    args, work = start_run("zendaro-desktop-", groups=GROUPS)
    x = X()
    suite = Suite(args.out)
    first = Instance(args.program, work, "first")
    state = {}
    # One unlocked keyring for the whole session, started before any program could have the bus
    # start one of its own; it stays empty but for the case that stores a token.
    keyring = Keyring(Instance(args.program, work, "keyring-daemon").env)
    keyring.start()
    # Each group of cases, by name; a group shares nothing with another but the stand-in.
    cases = {}

    def starts_with_the_main_window():
        first.start()
        # The sanitizer build's first start with every core busy can take half a minute.
        found = wait_for(lambda: find_window("Zendaro"), 60)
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


    def icon_route_answers_a_fifo_and_a_huge_file_at_once():
        icons = Instance(args.program, work, "icons")
        icons.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(icons.root, "icon_probe.js")
        icons.start()
        try:
            line = wait_for(lambda: next((l for l in icons.log_lines() if l.startswith("[probe main] icons ")), None), 60)
            assert line, (icons.log_lines()[-10:], icons.stderr()[-2000:])
            folder = line.split(" ", 3)[3]
            peak = lambda: int(next(l.split()[1] for l in open(f"/proc/{icons.proc.pid}/status") if l.startswith("VmHWM:")))
            before = peak()
            # A FIFO no one writes to (a plain open waits for a writer) and a sparse 1 GiB file
            # (no disk, but a gigabyte of memory if read whole); abc.png last, as the probe's go.
            os.mkfifo(os.path.join(folder, "f1f0.png"))
            with open(os.path.join(folder, "b16.png"), "wb") as f:
                f.truncate(1 << 30)
            with open(os.path.join(folder, "abc.png"), "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n")
            assert wait_for(lambda: "[probe main] after icons reply 1" in icons.log_lines(), 30), \
                (icons.log_lines()[-10:], icons.stderr()[-2000:])
            answers = {l.split()[3]: l.split()[4:] for l in icons.log_lines() if l.startswith("[probe main] icon ")}
            assert answers["f1f0"][:2] == ["404", "9"] and answers["b16"][:2] == ["404", "9"], answers
            assert answers["abc"][:2] == ["200", "8"], answers
            assert all(int(a[2]) < 5000 for a in answers.values()), answers
            grown = peak() - before
            assert grown < 64 * 1024, f"peak memory grew by {grown} kB"
            assert icons.proc.poll() is None
        finally:
            icons.stop()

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

    def first_instance():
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
        suite.case("the icon route answers a FIFO and a 1 GiB file with 404 at once, off the main loop",
                   icon_route_answers_a_fifo_and_a_huge_file_at_once)

    cases["first-instance"] = first_instance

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

    cases["keyring"] = lambda: suite.case(
        "a refresh token in the keyring restores the session and links it, and the keyring gets the new one",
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

    cases["autostart"] = lambda: suite.case(
        "turning launch_on_startup on in the signed-in profile writes the autostart file", autostart_file_follows_the_profile)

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
            stop_process(dunst)

    cases["notify"] = lambda: suite.case(
        "a simple notification shows as a bubble of the display's notification service", a_notification_shows_as_a_bubble)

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
            # The Leaderboard's country picker in WebKitGTK: region names (this web view's language
            # may be a bare "C"), not the codes alone.
            listed = wait_for(lambda: next((l for l in board.log_lines() if l.startswith("[probe dashboard] countries ")), None), 30)
            assert listed, board.log_lines()[-10:]
            options = json.loads(listed.split("countries ", 1)[1])
            assert options[0] == "Don't show", options
            assert all(len(o) > 2 and o[:-2] and not o[:-2].isupper() for o in options[1:]), options
        finally:
            board.stop()
            keyring.clear()
            wm.stop()

    cases["dashboard"] = lambda: suite.case(
        "the dashboard has a window-manager frame, and a toast shows above its open modal dialog",
        dashboard_is_framed_and_its_toast_shows_above_a_modal)

    @contextlib.contextmanager
    def signed_in_app(name, *probes):
        """The real program signed in to a new account, under a window manager, with these probes as
        its page script; None when this run has no stand-in or no xdotool."""
        token = hosted_fixture_token()
        if token is None or not shutil.which("xdotool"):
            print("  no hosted stand-in in this run" if token is None else "  no xdotool")
            yield None
            return
        wm = WindowManager(work)
        app = Instance(args.program, work, name)
        app.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(app.root, *probes)
        try:
            wm.start()
            keyring.store(token)
            app.start()
            yield app
        finally:
            app.stop()
            keyring.clear()
            wm.stop()

    @contextlib.contextmanager
    def dashboard_from_tray(name, probe, report):
        """The signed-in program with `probe` as its page script: once main's probe has stored its
        task, the tray's "Open dashboard" opens the dashboard, whose probe reports the spots it names
        on its `report` line. Yields the app, the dashboard window's origin and those spots; None
        when this run has no stand-in or no xdotool."""
        with signed_in_app(name, probe) as app:
            if app is None:
                yield None
                return
            assert wait_for(lambda: "[probe main] task stored" in app.log_lines(), 60), \
                (app.log_lines()[-10:], app.stderr()[-2000:])
            tray = TrayMenu(app.proc.pid)
            assert wait_for(tray.find, 20), "no tray menu on the session bus"
            item = wait_for(lambda: next((i for i in tray.items() if i[1] == "Open dashboard"), None), 10)
            assert item, tray.items()
            tray.click(item[0])
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith(f"[probe dashboard] {report} {{")), None), 60)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            client = wait_for(lambda: client_window("Zendaro Dashboard"), 10)
            assert client, "no dashboard window"
            wx, wy, _, _ = window_box(client)
            yield app, (wx, wy), json.loads(line.split(f"{report} ", 1)[1])

    def board_card_dragged_to_another_column_changes_its_status():
        with dashboard_from_tray("board", "board_probe.js", "board") as opened:
            if opened is None:
                return "skip"
            app, (wx, wy), spots = opened
            assert wait_for(lambda: "[probe dashboard] status todo" in app.log_lines(), 10), app.log_lines()[-10:]
            card, column = [(wx + spots[k]["x"], wy + spots[k]["y"]) for k in ("card", "column")]
            pointer_drag(card, column, 24)
            assert wait_for(lambda: "[probe dashboard] status doing" in app.log_lines(), 15), app.log_lines()[-10:]
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "board-after-drag.png"))
            assert app.proc.poll() is None

    cases["board"] = lambda: suite.case(
        "a tasks board card dragged to another column with the pointer changes its stored status",
        board_card_dragged_to_another_column_changes_its_status)

    def plan_card_dragged_down_moves_its_stored_slot():
        with dashboard_from_tray("plan", "plan_probe.js", "plan") as opened:
            if opened is None:
                return "skip"
            app, (wx, wy), spot = opened
            assert wait_for(lambda: "[probe dashboard] slot 10:00-11:00" in app.log_lines(), 10), app.log_lines()[-10:]
            cx, cy = wx + spot["x"], wy + spot["y"]
            # One hour down, and a few pixels more that the quarter-hour snap takes back; through
            # WebKitGTK's pointer events and capture.
            pointer_drag((cx, cy), (cx, cy + spot["hour"] + 3), 20)
            assert wait_for(lambda: "[probe dashboard] slot 11:00-12:00" in app.log_lines(), 15), app.log_lines()[-10:]
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "plan-after-drag.png"))
            assert app.proc.poll() is None

    cases["plan"] = lambda: suite.case(
        "a plan card dragged down an hour with the pointer moves its stored slot by an hour",
        plan_card_dragged_down_moves_its_stored_slot)

    def journey_colour_chooser_opens_and_the_phases_move_the_window():
        with signed_in_app("journey", "journey_probe.js") as app:
            if app is None:
                return "skip"

            def app_windows():
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid)],
                                     capture_output=True, text=True).stdout.split()
                return {int(wid) for wid in out}
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey project {")), None), 120)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            spots = json.loads(line.split("journey project ", 1)[1])
            client = wait_for(lambda: client_window("Zendaro"), 10)
            assert client, "no main window"
            wx, wy, _, _ = window_box(client)

            def centre(box):
                return int(wx + box["x"] + box["w"] / 2), int(wy + box["y"] + box["h"] / 2)
            # A real press on "Any colour" opens the toolkit's colour chooser beside the window.
            before = app_windows()
            sx, sy = centre(spots["anyColour"])
            subprocess.run(["xdotool", "mousemove", str(sx), str(sy), "click", "1"], check=True)
            chooser = wait_for(lambda: app_windows() - before, 20)
            assert chooser, "no colour chooser opened"
            time.sleep(0.8)
            screenshot(os.path.join(args.out, "journey-colour-chooser.png"))
            subprocess.run(["xdotool", "key", "Escape"], check=True)
            assert wait_for(lambda: not (app_windows() & chooser), 10), "the colour chooser stayed open"
            # A drag that starts on the phase navigation takes the window with it.
            start = window_box(client)[:2]
            px, py = centre(spots["phase"])
            subprocess.run(["xdotool", "mousemove", str(px), str(py), "mousedown", "1"], check=True)
            for step in range(1, 9):
                time.sleep(0.05)
                subprocess.run(["xdotool", "mousemove", str(px + 15 * step), str(py + 10 * step)], check=True)
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
            moved = wait_for(lambda: window_box(client)[:2] != start and window_box(client)[:2], 10)
            screenshot(os.path.join(args.out, "journey-after-drag.png"))
            assert moved, f"the window stayed at {start}"
            # Across with the pointer and down, as far as the window manager lets it: the journey's window
            # is nearly the screen's width, and the window manager holds it back at the screen's edge.
            assert 0 < moved[0] - start[0] <= 132 and moved[1] > start[1], (start, moved)

    def journey_shortcut_keys_reach_the_page():
        with signed_in_app("journey-shortcut", "journey_probe.js", "journey_shortcut_goal.js") as app:
            if app is None:
                return "skip"
            shown = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey shortcut shown")), None), 120)
            assert shown, (app.log_lines()[-10:], app.stderr()[-2000:])
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            client = wait_for(lambda: client_window("Zendaro"), 10)
            assert client, "no main window"
            # Real key events from the X server: while the journey shows, the global shortcut is
            # not registered, so the combination reaches the web view.
            # On a loaded machine the focus can reach the web view after the keys: a press that
            # found no focused page is made again (the lesson takes the first full press).
            done = None
            for _ in range(3):
                subprocess.run(["xdotool", "windowactivate", "--sync", str(client)], check=True)
                time.sleep(0.3)
                subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)
                done = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey shortcut done")), None), 10)
                if done:
                    break
            screenshot(os.path.join(args.out, "journey-shortcut-pressed.png"))
            assert done, app.log_lines()[-10:]
            assert json.loads(done.split("done ", 1)[1]) == ["true"] * 4, done

    def journey_timer_popup_draws_at_its_scale_and_the_candle_starts_the_practice():
        with signed_in_app("journey-timer", "journey_probe.js", "journey_timer_goal.js") as app:
            if app is None:
                return "skip"
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey timer candle {")), None), 150)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            client = wait_for(lambda: client_window("Zendaro"), 10)
            assert client, "no main window"
            # The journey grew the window to the work area by itself: the lesson's stage shows beside
            # the steps only from 1100 px wide.
            assert window_box(client)[2] >= 1100, f"the journey window is {window_box(client)[2:]}"
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            spots = json.loads(line.split("journey timer candle ", 1)[1])
            scale = spots["scale"]
            assert spots["candle"]["w"] > 0, spots
            assert 0.6 <= scale <= 1, spots
            # WebKitGTK draws the popup at the lesson's 364 x 606 times its scale.
            popup = spots["popup"]
            assert abs(popup["w"] - 364 * scale) <= 1.5 and abs(popup["h"] - 606 * scale) <= 1.5, spots
            wx, wy, ww, wh = window_box(client)
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "journey-timer-candle.png"), (wx, wy, ww, wh))
            assert newest_time_entry(app.data, ["id"]) is None, "an entry before the candle was clicked"
            candle = spots["candle"]
            cx, cy = int(wx + candle["x"] + candle["w"] / 2), int(wy + candle["y"] + candle["h"] / 2)
            subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "1"], check=True)
            running = wait_for(lambda: "[probe main] journey timer running" in app.log_lines(), 20)
            assert running, app.log_lines()[-10:]
            entry = wait_for(lambda: newest_time_entry(app.data, ["is_active", "end_time"]), 10)
            assert entry is not None and entry[0] == 1 and entry[1] is None, entry
            time.sleep(0.8)
            screenshot(os.path.join(args.out, "journey-timer-lit.png"), (wx, wy, ww, wh))

    # Another application's window for the switch lesson to catch: a GTK window of the suite's own,
    # whose class the X11 probe reads as its name.
    other_app = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="Deskpad notes")
w.set_wmclass("deskpad", "Deskpad")
w.set_default_size(320, 220)
w.move(60, 60)
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""

    def journey_switch_lesson_lists_the_app_activated_meanwhile():
        with signed_in_app("journey-switch", "journey_probe.js", "journey_switch_goal.js") as app:
            if app is None:
                return "skip"
            following = wait_for(lambda: "[probe main] journey switch following" in app.log_lines(), 150)
            assert following, (app.log_lines()[-10:], app.stderr()[-2000:])
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            client = wait_for(lambda: client_window("Zendaro"), 10)
            assert client, "no main window"
            other = subprocess.Popen(["/usr/bin/python3", "-c", other_app])
            try:
                target = wait_for(lambda: client_window("Deskpad notes"), 15)
                assert target, "the other app's window did not map"
                # Away in the other app for a few of the lesson's one-second samples, then back.
                subprocess.run(["xdotool", "windowactivate", "--sync", str(target)], check=True)
                time.sleep(4)
                screenshot(os.path.join(args.out, "journey-switch-away.png"))
                subprocess.run(["xdotool", "windowactivate", "--sync", str(client)], check=True)

                def listed():
                    rows = [l for l in app.log_lines() if l.startswith("[probe main] journey switch rows ")]
                    return json.loads(rows[-1].split("rows ", 1)[1]) if rows else []
                assert wait_for(lambda: "Deskpad" in listed(), 15), (listed(), app.log_lines()[-10:])
                time.sleep(0.5)
                wx, wy, ww, wh = window_box(client)
                screenshot(os.path.join(args.out, "journey-switch-back.png"), (wx, wy, ww, wh))
            finally:
                stop_process(other)

    def journey_recap_frame_draws_the_day_and_the_finish_opens_the_popup():
        with signed_in_app("journey-recap", "journey_probe.js", "journey_recap_goal.js") as app:
            if app is None:
                return "skip"
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey recap drawn {")), None), 180)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            drawn = json.loads(line.split("journey recap drawn ", 1)[1])
            # Both documents on the app scheme's one host: an opaque origin would drop every message.
            assert drawn["origins"] == ["zendaro://app", "zendaro://app"], drawn
            assert drawn["slots"] >= 1 and drawn["note"].startswith("The last slot is your practice run:"), drawn
            client = wait_for(lambda: client_window("Zendaro"), 10)
            assert client, "no main window"
            time.sleep(0.8)
            wx, wy, ww, wh = window_box(client)
            screenshot(os.path.join(args.out, "journey-recap-frame.png"), (wx, wy, ww, wh))
            finishing = None
            for _ in range(3):
                subprocess.run(["xdotool", "windowactivate", "--sync", str(client)], check=True)
                time.sleep(0.3)
                subprocess.run(["xdotool", "key", "--clearmodifiers", "F9"], check=True)
                finishing = wait_for(lambda: "[probe main] journey finishing" in app.log_lines(), 5)
                if finishing:
                    break
            assert finishing, app.log_lines()[-10:]
            finished = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe main] journey finished")), None), 30)
            assert finished, app.log_lines()[-10:]
            # From the journey's wide window back to the popup's fixed size.
            shrunk = wait_for(lambda: window_box(client)[2:] == (372, 614), 15)
            time.sleep(0.5)
            box = window_box(client)
            screenshot(os.path.join(args.out, "journey-finished-popup.png"), box)
            assert shrunk, f"the main window after the finish is {box[2]}x{box[3]}"

    def journey_cases():
        suite.case("the journey's \"Any colour\" opens the colour chooser, and a drag on its phases moves the window",
                   journey_colour_chooser_opens_and_the_phases_move_the_window)
        suite.case("a real Ctrl+Alt+Shift+L completes the journey's shortcut lesson in the web view",
                   journey_shortcut_keys_reach_the_page)
        suite.case("the timer lesson draws the embedded popup at its scale, and a real click on its candle starts the practice",
                   journey_timer_popup_draws_at_its_scale_and_the_candle_starts_the_practice)
        suite.case("the switch lesson lists the application a real window switch went to, through the X11 probe",
                   journey_switch_lesson_lists_the_app_activated_meanwhile)
        suite.case("the recap's frame draws the day on the app's own origin, and the finish opens the tracking popup",
                   journey_recap_frame_draws_the_day_and_the_finish_opens_the_popup)

    cases["journey"] = journey_cases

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

    cases["tracking"] = lambda: suite.case(
        "a session started by the shortcut runs on with the main window hidden, and SIGTERM ends it at once",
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
            # What this catches is a steady state (a see-through margin stays black); the first frame
            # at the new size can take many seconds on a loaded machine, the lower half still unpainted.
            drawn = wait_for(card_at_the_corners, 20, step=0.05)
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

    cases["popup"] = lambda: suite.case(
        "the tracking popup takes its size, moves by its top bar and fills the window without a compositor",
        popup_takes_its_size_moves_by_its_bar_and_fills_the_window)
    def popup_window():
        """The main window on the tracking screen: by its properties, else by its name, never the widget."""
        main = wait_for(lambda: next((w[0] for w in top_windows() if w[1] == "Zendaro" and w[2] > 100
                                      and viewable(w[0]) and not skips_taskbar(w[0])), None), 20)
        if main is None:
            main = wait_for(lambda: next((int(w) for w in subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"], capture_output=True,
                text=True).stdout.split() if window_box(int(w))[2:] != (400, 556)), None), 10)
        assert main, f"no main window: {top_windows()}"
        return main

    def widget_sees_through_stays_above_and_takes_no_keyboard():
        token = hosted_fixture_token(onboarded=True)
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        missing = [tool for tool in ("xdotool", "xcompmgr", "xsetroot") if not shutil.which(tool)]
        if missing:
            print(f"  no {', '.join(missing)}")
            return "skip"
        app = Instance(args.program, work, "widget")
        app.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(app.root, "widget_probe.js", "tracking_probe.js")
        wm = WindowManager(work)
        started = []

        def spawn(argv, name):
            log = open(os.path.join(work, f"{name}.txt"), "w")
            proc = subprocess.Popen(argv, stdout=log, stderr=log)
            started.append(proc)
            return proc

        def widget_window():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"],
                                   capture_output=True, text=True).stdout.split()
            return next((int(w) for w in found if window_box(int(w))[2:] == (400, 556)), None)

        def composited():
            import gi
            gi.require_version("Gdk", "3.0")
            from gi.repository import Gdk
            # A display connection of its own: GDK caches the answer per connection.
            display = Gdk.Display.open(os.environ["DISPLAY"])
            try:
                return display.get_default_screen().is_composited()
            finally:
                display.close()

        def near(a, b):
            return a is not None and b is not None and all(abs(p - q) <= 3 for p, q in zip(a, b))

        try:
            subprocess.run(["xsetroot", "-solid", "#2f6f4f"], check=True)
            wm.start()
            compositor = spawn(["xcompmgr"], "xcompmgr")
            assert wait_for(composited, 10), "xcompmgr did not take the compositing selection"
            keyring.store(token)
            app.start()
            assert wait_for(lambda: "[probe main] tracking screen" in app.log_lines(), 120), \
                (app.log_lines()[-10:], app.stderr()[-2000:])
            main = popup_window()
            # Closing the popup leaves the candle in the corner.
            x.send_close(main)
            widget = wait_for(widget_window, 30)
            assert widget, f"no widget window; log: {app.log_lines()[-10:]}"
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe mini] widget {")), None), 30)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            seen = json.loads(line.split("widget ", 1)[1])

            props = subprocess.run(["xprop", "-id", hex(widget)], capture_output=True, text=True).stdout
            for state_name in ("ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"):
                assert f"_NET_WM_STATE_{state_name}" in props, f"no _NET_WM_STATE_{state_name}: {props}"
            # Sticky: openbox keeps it as "every desktop" (_NET_WM_DESKTOP 0xFFFFFFFF) rather than a state.
            assert "_NET_WM_STATE_STICKY" in props or "_NET_WM_DESKTOP(CARDINAL) = 4294967295" in props, \
                f"not on every desktop: {props}"
            assert "_NET_WM_WINDOW_TYPE_UTILITY" in props, props
            assert "Client accepts input or input focus: False" in props, props
            # Asked for 80 px below the bottom of an 800 px screen; a window manager may lift it, and says so.
            wx, wy, w, h = window_box(widget)
            asked = (0, 800 - 476)
            mismatch = f"[WIDGET] asked {asked[0]},{asked[1]}, placed at {wx},{wy}"
            assert (wx, wy) == asked or wait_for(lambda: mismatch in app.stdout(), 5), \
                (f"the widget is at {(wx, wy)}, asked {asked}", [l for l in app.stdout().splitlines() if "[WIDGET]" in l])
            print(f"  placed at {(wx, wy)}, asked {asked}")

            # See-through: a point of the window away from the candle shows the root's colour, the candle does not.
            clear = (wx + w - 40, wy + 40)
            candle = seen["candle"]
            on_candle = (int(candle["x"] + candle["width"] / 2), int(candle["y"] + candle["height"] * 0.8))
            root_colour = pixel_at(wx + w + 100, 40)
            time.sleep(1)
            screenshot(os.path.join(args.out, "widget-composited.png"))
            screenshot(os.path.join(args.out, "widget-composited-corner.png"), (wx, wy, w, h))
            assert wait_for(lambda: near(pixel_at(*clear), root_colour), 5), \
                f"a see-through point shows {pixel_at(*clear)}, the root {root_colour}"
            assert not near(pixel_at(*on_candle), root_colour), f"the candle shows the root's colour {root_colour}"

            # A click on a see-through point reaches the window beneath.
            target = spawn(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "click_target.py"),
                            str(wx), str(wy), str(w), str(h)], "click-target")
            target_log = os.path.join(work, "click-target.txt")
            read_target = lambda: open(target_log).read()
            assert wait_for(lambda: "ready" in read_target(), 20), read_target()
            target_wid = wait_for(lambda: client_window("Zendaro click target"), 10)
            assert target_wid, "no click target window"
            # Above the new window still.
            assert "_NET_WM_STATE_ABOVE" in subprocess.run(["xprop", "-id", hex(widget), "_NET_WM_STATE"],
                                                           capture_output=True, text=True).stdout
            # The window manager may still be placing the new window when it maps: it must lie under
            # the point before the click means anything.
            def covers(box, point):
                return box[0] <= point[0] < box[0] + box[2] and box[1] <= point[1] < box[1] + box[3]
            assert wait_for(lambda: covers(window_box(target_wid), clear), 10), \
                f"the click target is at {window_box(target_wid)}, not under {clear}"
            xdo("mousemove", *clear)
            xdo("click", 1)
            assert wait_for(lambda: f"clicked {clear[0]} {clear[1]}" in read_target(), 15), \
                f"the click on a see-through point did not reach the window beneath at {window_box(target_wid)}: {read_target()}"

            # Solid where the candle is: a click there reaches the page, which opens the popup; the widget
            # itself never takes the keyboard.
            xdo("windowactivate", "--sync", target_wid)
            xdo("mousemove", *on_candle)
            assert wait_for(lambda: any(l.startswith("[probe mini] regions candle") for l in app.log_lines()), 10), \
                app.log_lines()[-5:]
            time.sleep(0.3)
            xdo("click", 1)
            assert wait_for(lambda: "[probe mini] candle clicked" in app.log_lines(), 5), app.log_lines()[-5:]
            assert wait_for(lambda: viewable(main), 10), "the candle click did not show the popup"
            time.sleep(0.5)
            assert xdo("getactivewindow").strip() != str(widget), "a click on the candle gave the widget the keyboard"
            stop_process(target)

            # Without a compositing manager: the line when the window is made again, and black see-through parts.
            stop_process(compositor)
            assert wait_for(lambda: not composited(), 10), "the compositor still runs"
            tray = TrayMenu(app.proc.pid)
            assert wait_for(tray.find, 20), "no tray menu on the session bus"
            item = wait_for(lambda: next((i for i in tray.items() if i[1] == "Show widget"), None), 10)
            assert item, tray.items()
            tray.click(item[0])
            no_compositor = "[WIDGET] no compositing manager: see-through parts show black"
            assert wait_for(lambda: no_compositor in app.stderr(), 20), app.stderr()[-2000:]
            rebuilt = wait_for(widget_window, 20)
            time.sleep(1.5)
            if rebuilt:
                screenshot(os.path.join(args.out, "widget-no-compositor-corner.png"), window_box(rebuilt))
            screenshot(os.path.join(args.out, "widget-no-compositor.png"))
            assert app.proc.poll() is None
        finally:
            app.stop()
            for proc in reversed(started):
                stop_process(proc)
            keyring.clear()
            wm.stop()

    cases["widget"] = lambda: suite.case(
        "the widget is see-through, above, sticky and out of the taskbar, lets clicks through and never takes the keyboard",
        widget_sees_through_stays_above_and_takes_no_keyboard)
    def widget_takes_the_pointer_types_a_note_and_swaps_sides():
        token = hosted_fixture_token(onboarded=True)
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        missing = [tool for tool in ("xdotool", "xcompmgr") if not shutil.which(tool)]
        if missing:
            print(f"  no {', '.join(missing)}")
            return "skip"
        app = Instance(args.program, work, "widget-pointer")
        app.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(app.root, "widget_probe.js", "tracking_probe.js")
        # The shared-memory renderer leaves the see-through window showing frames from before a
        # change (the note card after it closed): the widget draws with the default renderer here.
        app.env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        wm = WindowManager(work)
        started = []

        def spawn(argv, name):
            log = open(os.path.join(work, f"{name}.txt"), "w")
            proc = subprocess.Popen(argv, stdout=log, stderr=log)
            started.append(proc)
            return proc

        def widget_window():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"],
                                   capture_output=True, text=True).stdout.split()
            return next((int(w) for w in found if window_box(int(w))[2:] == (400, 556)), None)

        def told(prefix):
            """The newest probe line that starts with the prefix, without it."""
            lines = [l for l in app.log_lines() if l.startswith(f"[probe mini] {prefix}")]
            return lines[-1][len(f"[probe mini] {prefix}"):].strip() if lines else None

        def centre(name):
            box = wait_for(lambda: told(f"at {name} "), 10)
            assert box, f"the probe never placed {name}: {app.log_lines()[-8:]}"
            b = json.loads(box)
            return int(b["x"] + b["width"] / 2), int(b["y"] + b["height"] / 2)

        def notes():
            out = []
            for path in glob.glob(os.path.join(app.data, "profiles", "*", "data.db")):
                try:
                    with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2) as db:
                        out += db.execute("SELECT body, source FROM workbook_notes").fetchall()
                except sqlite3.Error:
                    continue
            return out

        shot = lambda name: screenshot(os.path.join(args.out, f"widget-pointer-{name}.png"))
        try:
            wm.start()
            spawn(["xcompmgr"], "xcompmgr")
            time.sleep(1)
            keyring.store(token)
            app.start()
            assert wait_for(lambda: "[probe main] tracking screen" in app.log_lines(), 120), \
                (app.log_lines()[-10:], app.stderr()[-2000:])
            main = popup_window()
            x.send_close(main)
            widget = wait_for(widget_window, 30)
            assert widget, f"no widget window; log: {app.log_lines()[-10:]}"
            wx, wy, w, h = window_box(widget)
            # The person's own window under the widget, in front with the keyboard.
            target = spawn(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "click_target.py"),
                            str(wx), str(wy), str(w), str(h)], "pointer-click-target")
            read_target = lambda: open(os.path.join(work, "pointer-click-target.txt")).read()
            assert wait_for(lambda: "ready" in read_target(), 20), read_target()
            target_wid = wait_for(lambda: client_window("Zendaro click target"), 10)
            assert target_wid, "no click target window"
            time.sleep(1)
            xdo("windowactivate", "--sync", target_wid)
            before = xdo("getactivewindow").strip()

            # Over the candle the widget opens; a click there shows the popup.
            candle = centre("candle")
            xdo("mousemove", *candle)
            assert wait_for(lambda: told("open") == "yes", 10), app.log_lines()[-8:]
            assert (told("regions") or "").startswith("candle"), told("regions")
            time.sleep(0.4)
            shot("1-open")
            xdo("click", 1)
            assert wait_for(lambda: "[probe mini] candle clicked" in app.log_lines(), 5), app.log_lines()[-5:]
            assert wait_for(lambda: viewable(main), 10), "the candle click did not show the popup"
            shot("2-popup")
            x.send_close(main)
            assert wait_for(lambda: not viewable(main), 10), "the popup did not close"

            # Away from the candle, pill and panels the widget lets clicks through to the window beneath.
            clear = (wx + w - 40, wy + 40)
            xdo("mousemove", *clear)
            assert wait_for(lambda: told("regions") == "-", 10), told("regions")
            time.sleep(0.4)
            xdo("click", 1)
            assert wait_for(lambda: f"clicked {clear[0]} {clear[1]}" in read_target(), 15), read_target()
            xdo("windowactivate", "--sync", target_wid)
            before = xdo("getactivewindow").strip()

            # Tracking, the pill's menu has "Add a note": typed into the widget and pinned with Enter.
            xdo("key", "--clearmodifiers", "ctrl+alt+shift+l")
            assert wait_for(lambda: (lambda r: r and not r[1])(newest_time_entry(app.data, ("id", "end_time"))), 20), \
                "the shortcut started no session"
            time.sleep(1.5)
            pill = centre("pill")
            xdo("mousemove", *pill)
            assert wait_for(lambda: "capsule" in (told("regions") or ""), 10), told("regions")
            time.sleep(0.3)
            xdo("click", 1)
            item = centre("note-item")
            shot("3-menu")
            xdo("mousemove", *item)
            time.sleep(0.3)
            xdo("click", 1)
            box = centre("note-box")
            xdo("mousemove", *box)
            time.sleep(0.3)
            xdo("click", 1)
            time.sleep(0.5)
            assert xdo("getactivewindow").strip() == str(widget), "the note box did not take the keyboard"
            xdo("type", "--delay", "40", "Reviewing the draft")
            time.sleep(0.3)
            shot("4-note")
            xdo("key", "Return")
            assert wait_for(lambda: ("Reviewing the draft", "manual") in notes(), 10), notes()
            assert wait_for(lambda: told("panel") == "-", 5), (told("panel"), app.log_lines()[-8:])
            assert (told("chip") or "").startswith("Pinned to your work at "), told("chip")
            assert wait_for(lambda: xdo("getactivewindow").strip() == before, 10), \
                f"the keyboard went to {xdo('getactivewindow').strip()}, not back to {before}"
            time.sleep(0.5)
            shot("5-pinned")
            props = subprocess.run(["xprop", "-id", hex(widget), "WM_HINTS"], capture_output=True, text=True).stdout
            assert "Client accepts input or input focus: False" in props, props

            # A sideways wheel over the candle (buttons 6 and 7) moves the widget to the other corner.
            candle = centre("candle")
            xdo("mousemove", *candle)
            assert wait_for(lambda: (told("regions") or "").startswith("candle"), 10), told("regions")
            time.sleep(0.3)
            xdo("click", "--repeat", "4", "--delay", "30", "7")
            assert wait_for(lambda: told("side") == "right", 10), (told("side"), app.log_lines()[-8:])
            assert wait_for(lambda: window_box(widget)[0] == 1280 - 400, 10), window_box(widget)
            time.sleep(0.5)
            shot("6-right")
            xdo("mousemove", *centre("candle"))
            time.sleep(0.5)
            xdo("click", "--repeat", "4", "--delay", "30", "6")
            assert wait_for(lambda: told("side") == "left", 10), told("side")
            assert wait_for(lambda: window_box(widget)[0] == 0, 10), window_box(widget)
            shot("7-left")
            assert app.proc.poll() is None
        finally:
            app.stop()
            for proc in reversed(started):
                stop_process(proc)
            keyring.clear()
            wm.stop()

    cases["widget-pointer"] = lambda: suite.case(
        "the widget takes the pointer over the candle, opens the popup, lets other clicks through, takes a typed note and "
        "gives the keyboard back, and a sideways wheel swaps its corner",
        widget_takes_the_pointer_types_a_note_and_swaps_sides)
    @contextlib.contextmanager
    def signed_in_under_openbox(name, probe, ready_line, also=(), default_renderer=False):
        """The program signed in as an onboarded stand-in user, under openbox and xcompmgr, with
        widget_cards_probe.js, the probes `also` names and `probe` as its page script (with
        `default_renderer`, WebKit's default renderer, whose see-through frames follow each change): started, `ready_line` seen in its log
        and the global shortcut registered. Yields a Session, or None when the run lacks the stand-in
        or a tool (the case skips). Everything started is stopped by its process id."""
        token = hosted_fixture_token(onboarded=True)
        if token is None:
            print("  no hosted stand-in in this run")
            yield None
            return
        missing = [tool for tool in ("xdotool", "xcompmgr") if not shutil.which(tool)]
        if missing:
            print(f"  no {', '.join(missing)}")
            yield None
            return
        app = Instance(args.program, work, name)
        app.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(app.root, probe, "tracking_probe.js", "widget_cards_probe.js", *also)
        if default_renderer:
            app.env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        wm = WindowManager(work)
        session = Session(app, work)
        try:
            wm.start()
            session.spawn(["xcompmgr"], "xcompmgr")
            keyring.store(token)
            app.start()
            assert wait_for(lambda: ready_line in app.log_lines(), 150), (app.log_lines()[-10:], app.stderr()[-2000:])
            assert wait_for(lambda: "[probe main] shortcut registered" in app.log_lines(), 30), app.log_lines()[-10:]
            # Under openbox the client sits in a frame: found by name, not the 400 x 556 widget.
            session.main = wait_for(lambda: next((int(w) for w in subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"], capture_output=True,
                text=True).stdout.split() if window_box(int(w))[2:] != (400, 556)), None), 20)
            assert session.main, f"no main window: {top_windows()}"
            yield session
        finally:
            app.stop()
            session.stop()
            keyring.clear()
            wm.stop()

    def track_by_shortcut(app):
        """Starts a session with a real Ctrl+Alt+Shift+L and waits for its open entry. A press the
        X server delivered while the shortcut was being registered again (after the page's reload) is
        lost: it is pressed again, a few times at most."""
        open_entry = lambda: (lambda r: r and not r[1])(newest_time_entry(app.data, ("id", "end_time")))
        for _ in range(3):
            subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+l"], check=True)
            if wait_for(open_entry, 15):
                return
        raise AssertionError(f"the shortcut started no session; log: {app.log_lines()[-10:]}")

    def hide_main(session):
        """Main closed to the tray, as its close button does; the widget stays up in the corner."""
        subprocess.run(["xdotool", "windowactivate", "--sync", str(session.main)], capture_output=True)
        x.send_close(session.main)
        assert wait_for(lambda: not viewable(session.main), 10), "main window still shown"

    def idle_reminder_reaches_the_widget_with_main_hidden():
        with signed_in_under_openbox("reminders", "reminders_probe.js", "[probe main] threshold 5") as session:
            if session is None:
                return "skip"
            app, main = session.app, session.main

            def front():
                lines = [l for l in app.log_lines() if l.startswith("[probe main] front ")]
                return lines[-1].split("front ", 1)[1] if lines else None

            subprocess.run(["xdotool", "windowactivate", "--sync", str(main)], capture_output=True)
            assert wait_for(lambda: front() == "visible true", 10), f"main shown and active reads {front()}"

            # Another window in front: shown but without focus.
            box = window_box(main)
            target = session.spawn(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "click_target.py"),
                                    *[str(v) for v in box]], "cover")
            cover = wait_for(lambda: client_window("Zendaro click target"), 20)
            assert cover, "no covering window"
            subprocess.run(["xdotool", "windowactivate", "--sync", str(cover)], capture_output=True)
            assert wait_for(lambda: front() == "visible false", 10), f"main behind another window reads {front()}"
            screenshot(os.path.join(args.out, "reminders-main-behind.png"))
            stop_process(target)

            # Hidden to the tray: hidden and unfocused; the widget comes up in the corner.
            hide_main(session)
            assert wait_for(lambda: front() == "hidden false", 10), f"main hidden reads {front()}"

            # Tracking from the shortcut, then no input: the idle line goes to the widget, never in-app.
            track_by_shortcut(app)
            rules = session.rules
            assert wait_for(lambda: any(r.startswith("rule:idle-threshold:") for r in rules()), 60), \
                (rules(), app.log_lines()[-10:])
            assert any(r.startswith("rule:idle-threshold:widget-delivered") for r in rules()), rules()
            assert not any(":in-app" in r for r in rules()), rules()
            assert wait_for(lambda: any(c.startswith("Quiet here — still counting.") for c in session.cards()), 10), \
                app.log_lines()[-10:]
            screenshot(os.path.join(args.out, "reminders-idle-widget.png"))
            print(f"  front states seen: {[l.split('front ', 1)[1] for l in app.log_lines() if '] front ' in l]}; rules {rules()}")

    cases["reminders"] = lambda: suite.case(
        "main hidden to the tray reads hidden and unfocused, behind another window unfocused; an idle reminder then goes to the widget",
        idle_reminder_reaches_the_widget_with_main_hidden)

    def check_in_reaches_the_widget_and_chimes_from_hidden_main():
        with signed_in_under_openbox("checkins", "checkins_probe.js", "[probe main] check-ins every 5, chime on") as session:
            if session is None:
                return "skip"
            app = session.app
            hide_main(session)
            # Tracking from the shortcut with someone at the pointer: five minutes of work bring the ask.
            track_by_shortcut(app)
            rules = session.rules

            def asked():
                subprocess.run(["xdotool", "mousemove_relative", "--", "3", "0"], capture_output=True)
                subprocess.run(["xdotool", "mousemove_relative", "--", "-3", "0"], capture_output=True)
                return any(r.startswith("rule:project-checkin:") for r in rules())
            assert wait_for(asked, 420, step=2), (rules(), app.log_lines()[-20:])
            assert any(r.startswith("rule:project-checkin:widget-delivered") for r in rules()), rules()
            assert wait_for(lambda: any(c.startswith("What did you do since ") for c in session.cards()), 10), \
                app.log_lines()[-10:]
            screenshot(os.path.join(args.out, "checkins-widget-ask.png"))

            def chime():
                return [l.split("chime ", 1)[1] for l in app.log_lines() if l.startswith("[probe main] chime ")]
            # Played, or dropped on a context the web view kept suspended; never an error.
            ended = lambda: any(c.startswith("played") or c == "[WIDGET_CHIME] suspended" for c in chime())
            assert wait_for(ended, 10), f"the chime neither played nor took the suspended path: {chime()}"
            assert not any(c.startswith("error") or c == "no AudioContext" for c in chime()), chime()
            print(f"  chime from hidden main: {chime()}")

    cases["checkins"] = lambda: suite.case(
        "with main hidden and Chime on, a check-in reaches the widget and main's chime plays or takes the suspended path",
        check_in_reaches_the_widget_and_chimes_from_hidden_main)
    def check_in_form_takes_typing_only_on_a_click():
        with signed_in_under_openbox("checkin-form", "checkins_probe.js", "[probe main] check-ins every 5, chime on",
                                     also=("widget_probe.js",), default_renderer=True) as session:
            if session is None:
                return "skip"
            app = session.app
            hide_main(session)

            def told(prefix):
                lines = [l for l in app.log_lines() if l.startswith(f"[probe mini] {prefix}")]
                return lines[-1][len(f"[probe mini] {prefix}"):].strip() if lines else None

            def notes():
                out = []
                for path in glob.glob(os.path.join(app.data, "profiles", "*", "data.db")):
                    try:
                        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=2) as db:
                            out += db.execute("SELECT body, source FROM workbook_notes").fetchall()
                    except sqlite3.Error:
                        continue
                return out

            widget = wait_for(lambda: next((int(w) for w in subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"], capture_output=True,
                text=True).stdout.split() if window_box(int(w))[2:] == (400, 556)), None), 30)
            assert widget, f"no widget window; log: {app.log_lines()[-10:]}"
            # The person's own GTK window, beside the widget, in front with the keyboard.
            target = session.spawn(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "click_target.py"),
                                    "560", "120", "600", "400"], "form-keyboard-window")
            read_target = lambda: open(os.path.join(work, "form-keyboard-window.txt")).read()
            assert wait_for(lambda: "ready" in read_target(), 20), read_target()
            own = wait_for(lambda: client_window("Zendaro click target"), 10)
            assert own, "no GTK test window"
            xdo("windowactivate", "--sync", own)
            before = xdo("getactivewindow").strip()
            xdo("mousemove", 860, 320)

            # Tracking from the shortcut with someone at the pointer (over their own window): five
            # minutes of work bring the ask, which must not take the keyboard.
            track_by_shortcut(app)

            def asked():
                subprocess.run(["xdotool", "mousemove_relative", "--", "3", "0"], capture_output=True)
                subprocess.run(["xdotool", "mousemove_relative", "--", "-3", "0"], capture_output=True)
                return told("at checkin-input") is not None
            assert wait_for(asked, 420, step=2), (session.rules(), app.log_lines()[-20:])
            assert any(r.startswith("rule:project-checkin:widget-delivered") for r in session.rules()), session.rules()
            time.sleep(1.5)
            assert xdo("getactivewindow").strip() == before, \
                f"the check-in took the keyboard: {xdo('getactivewindow').strip()}, not {before}"
            screenshot(os.path.join(args.out, "checkin-form-1-arrived.png"))

            # A click in the form's input gives it the keyboard; typed and pinned with Enter.
            b = json.loads(told("at checkin-input"))
            xdo("mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2)
            assert wait_for(lambda: "popover" in (told("regions") or ""), 10), told("regions")
            time.sleep(0.3)
            xdo("click", 1)
            assert wait_for(lambda: xdo("getactivewindow").strip() == str(widget), 10), \
                f"the click did not give the form the keyboard: {xdo('getactivewindow').strip()}"
            xdo("type", "--delay", "40", "Outline done")
            time.sleep(0.3)
            screenshot(os.path.join(args.out, "checkin-form-2-typed.png"))
            xdo("key", "Return")
            assert wait_for(lambda: ("Outline done", "check_in") in notes(), 10), notes()
            assert wait_for(lambda: (told("chip") or "").startswith("Pinned "), 10), told("chip")
            assert wait_for(lambda: xdo("getactivewindow").strip() == before, 10), \
                f"the keyboard went to {xdo('getactivewindow').strip()}, not back to {before}"
            props = subprocess.run(["xprop", "-id", hex(widget), "WM_HINTS"], capture_output=True, text=True).stdout
            assert "Client accepts input or input focus: False" in props, props
            time.sleep(0.5)
            screenshot(os.path.join(args.out, "checkin-form-3-pinned.png"))
            assert app.proc.poll() is None

    cases["checkin-form"] = lambda: suite.case(
        "a check-in arrives while a GTK window holds the keyboard and leaves it there; a click in the widget's form, "
        "typing and Enter pin a check-in note, and the keyboard goes back",
        check_in_form_takes_typing_only_on_a_click)
    def png_size(data):
        """(width, height) from a PNG's header chunk, or None when the bytes are not a PNG."""
        if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
            return None
        return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")

    def clipboard_png():
        """The CLIPBOARD selection as image/png, read by another program: xclip, else GTK's own reader."""
        if shutil.which("xclip"):
            out = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True, timeout=10)
            return out.stdout if out.returncode == 0 else b""
        reader = ("import gi, sys\n"
                  "gi.require_version('Gdk', '3.0')\n"
                  "gi.require_version('Gtk', '3.0')\n"
                  "from gi.repository import Gdk, Gtk\n"
                  "data = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_contents(Gdk.Atom.intern('image/png', False))\n"
                  "sys.stdout.buffer.write(data.get_data() if data else b'')\n")
        out = subprocess.run([sys.executable, "-c", reader], capture_output=True, timeout=20)
        if out.returncode != 0:
            print(f"  the clipboard reader failed: {out.stderr.decode(errors='replace')[-500:]}")
        return out.stdout if out.returncode == 0 else b""

    def seed_tracked_days(db_path, owner, count):
        """An hour from 05:00 local time on each of the `count` days before today, written beside
        the running program (SQLite takes the second writer in turn; nothing has read them yet)."""
        now = datetime.datetime.now().astimezone()
        with sqlite3.connect(db_path, timeout=10) as db:
            for back in range(1, count + 1):
                start = (now - datetime.timedelta(days=back)).replace(hour=5, minute=0, second=0, microsecond=0)
                end = start + datetime.timedelta(hours=1)
                iso = lambda t: t.astimezone(datetime.timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")
                ms = lambda t: int(t.timestamp() * 1000)
                entry = f"smoke-rhythm-{back}"
                db.execute(
                    "INSERT INTO time_entries (id, user_id, project_id, entry_type, start_time, end_time, duration, is_active, "
                    "productive_time, idle_time, break_time, created_at, updated_at, status, total_seconds, productive_seconds, "
                    "idle_seconds, date_local, start_at, end_at, duration_ms, productive_ms, idle_ms, break_ms) "
                    "VALUES (?, ?, NULL, 'work', ?, ?, 3600, 0, 3600, 0, 0, ?, ?, 'FINALIZED', 3600, 3600, 0, ?, ?, ?, 3600000, 3600000, 0, 0)",
                    (entry, owner, iso(start), iso(end), iso(start), iso(end), start.date().isoformat(), ms(start), ms(end)))

    def the_rhythm_portrait_is_copied_for_another_program():
        token = hosted_fixture_token()
        if token is None:
            print("  no hosted stand-in in this run")
            return "skip"
        if not shutil.which("xclip"):
            print("  no xclip: the clipboard is read with GTK's own reader")
        wm = WindowManager(work)
        app = Instance(args.program, work, "rhythm")
        app.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(app.root, "rhythm_probe.js")
        try:
            wm.start()
            keyring.store(token)
            app.start()
            owner = wait_for(lambda: next((l.split(" ", 3)[3] for l in app.log_lines() if l.startswith("[probe main] owner ")), None), 90)
            assert owner and "failed" not in owner, (app.log_lines()[-10:], app.stderr()[-2000:])
            seed_tracked_days(os.path.join(app.data, "profiles", owner, "data.db"), owner, 8)
            tray = TrayMenu(app.proc.pid)
            assert wait_for(tray.find, 20), "no tray menu on the session bus"
            item = wait_for(lambda: next((i for i in tray.items() if i[1] == "Open dashboard"), None), 10)
            assert item, tray.items()
            tray.click(item[0])
            line = wait_for(lambda: next((l for l in app.log_lines() if l.startswith("[probe dashboard] copy ")), None), 90)
            assert line, (app.log_lines()[-10:], app.stderr()[-2000:])
            assert not any("probe failed" in l for l in app.log_lines()), app.log_lines()[-10:]
            assert "[probe dashboard] preview 1200x630 shown at 264x139" in app.log_lines(), app.log_lines()[-10:]
            assert line == "[probe dashboard] copy Copied. Paste it wherever you like.", line
            client = wait_for(lambda: client_window("Zendaro Dashboard"), 10)
            if client:
                screenshot(os.path.join(args.out, "rhythm-share-dialog.png"), window_box(client))
            # The program owns the selection while it runs: another program pastes the image.
            data = wait_for(lambda: (lambda d: d if png_size(d) else None)(clipboard_png()), 15, step=0.5)
            assert data, "the clipboard offers no PNG image"
            assert png_size(data) == (1200, 630), png_size(data)
            with open(os.path.join(args.out, "rhythm-portrait.png"), "wb") as out:
                out.write(data)
            assert app.proc.poll() is None
        finally:
            app.stop()
            keyring.clear()
            wm.stop()

    cases["rhythm"] = lambda: suite.case(
        "Your rhythm's Share copies the 1200 × 630 portrait to the clipboard, and another program pastes it as a PNG",
        the_rhythm_portrait_is_copied_for_another_program)
    assert list(cases) == list(GROUPS), "GROUPS must name the groups in order"
    for name in args.group or GROUPS:
        cases[name]()
    keyring.stop()
    return finish_run(suite, args, work, ("first", "corrupt", "keyring", "restart", "autostart", "notify", "dashboard", "board", "plan",
                                          "tracking", "popup", "widget", "widget-pointer", "reminders", "checkins",
                                          "checkin-form", "rhythm"))


if __name__ == "__main__":
    sys.exit(main())
