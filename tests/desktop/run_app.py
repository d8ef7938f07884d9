#!/usr/bin/python3
"""`make run` as a person meets it: scripts/run-app starts the real desktop program and, with
nothing on the backend's address, the hosted stand-in beside it. A sign-up is typed into the main
window, its code read from the terminal output; quitting leaves no process behind, and the next run
signs the same account in. Runs in the X server and session bus it is started in.

Each case takes a free loopback port for the backend (the page script points the pages there, and
ZENDARO_RUN_BACKEND_URL tells run-app), so runs side by side never share the build's own port."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kit import (Instance, Suite, WindowManager, finish_run, probe_script, screenshot, skips_taskbar, xdo,  # noqa: E402
                 start_run, viewable, wait_for, window_box)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_APP = os.path.join(ROOT, "scripts", "run-app")
SIGN_IN_SCREENS = {"hook-0-0", "authentication-0-0", "cloud-account-0-1"}
PASSWORD = "Harbour-lights-42"
with open(os.path.join(ROOT, "hosted", "standin", "config.default.json")) as f:
    PUBLISHABLE_KEY = json.load(f)["publishable_key"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def use_backend(port):
    """Points the next runs' pages (their page script) and run-app at 127.0.0.1:port."""
    os.environ["ZENDARO_HOSTED_URL"] = f"http://127.0.0.1:{port}"
    os.environ["ZENDARO_HOSTED_PUBLISHABLE_KEY"] = PUBLISHABLE_KEY
    return ("127.0.0.1", port)


class Run(Instance):
    """scripts/run-app with one person's HOME, as `make run` calls it (no arguments)."""

    def __init__(self, program, root, name, standin):
        super().__init__(program, root, name)
        self.env["ZENDARO_SMOKE_SCRIPT"] = probe_script(self.root, "door_probe.js")
        self.env["ZENDARO_RUN_PROGRAM"] = program
        self.env["ZENDARO_RUN_BACKEND_URL"] = os.environ["ZENDARO_HOSTED_URL"]
        for name in ("ZENDARO_HOSTED_DIR", "ZENDARO_HOSTED_PORT", "ZENDARO_HOSTED_SECRET_KEY_FILE"):
            self.env.pop(name, None)
        if standin:
            self.env["ZENDARO_STANDIN_BIN"] = standin
        # The stand-in's folder is the default one, under this HOME's data folder.
        self.env.pop("ZENDARO_HOSTED_DATA", None)
        self.program = RUN_APP
        if os.getuid() == 0:
            # As root the cluster runs as the postgres user, which must reach the folder.
            for path in (os.path.dirname(self.root), self.root, self.env["XDG_DATA_HOME"]):
                os.chmod(path, 0o711)

    @property
    def hosted(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "zendaro-hosted")

    def app_pid(self):
        """The desktop program run-app started."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                if parent == self.proc.pid and os.readlink(f"/proc/{entry}/exe") == os.path.realpath(self.env["ZENDARO_RUN_PROGRAM"]):
                    return int(entry)
            except (OSError, ValueError, IndexError):
                continue
        return None

    def reports(self):
        return [json.loads(l.split("door ", 1)[1]) for l in self.log_lines() if l.startswith("[probe main] door {")]

    def report(self, check, timeout, what):
        """The newest page report that passes check."""
        found = wait_for(lambda: next((r for r in reversed(self.reports()) if check(r)), None), timeout, step=0.2)
        assert found, f"{what}; last reports: {self.reports()[-3:]}; stdout: {self.stdout()[-1500:]}; stderr: {self.stderr()[-1500:]}"
        return found

    def stop_run(self, sig=signal.SIGTERM, target=None):
        """Sends sig to the program (or to target) and waits for run-app to end."""
        pid = target or self.app_pid()
        if pid:
            os.kill(pid, sig)
        try:
            return self.proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("run-app did not end")

    def cleanup(self):
        """Whatever a failed case left: the program, then the stand-in by its pid files."""
        if self.proc and self.proc.poll() is None:
            self.stop_run()
        if os.path.isdir(self.hosted):
            subprocess.run([os.path.join(ROOT, "scripts", "hosted-down"), "--data", self.hosted],
                           capture_output=True, timeout=60)


def processes_naming(text):
    """Pids of live processes whose command line holds text."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(int(entry))
        except OSError:
            continue
    return found


def answers(address):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex(address) == 0


def main_window():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zendaro$"],
                         capture_output=True, text=True).stdout.split()
    return next((int(w) for w in out if window_box(int(w))[2] > 100 and viewable(int(w)) and not skips_taskbar(int(w))), None)


def moved_on(report):
    """A new account's next screen: onboarding, shown once the post-sign-in setup view has gone."""
    return (report["gate"] == "resolved" and report["step"] is None and report["slot"] == "onboarding"
            and report["screen"] not in SIGN_IN_SCREENS | {"tracking", "connect-required"})


class Person:
    """Clicks and types in the main window where the page says its controls are."""

    def __init__(self, run, out):
        self.run = run
        self.out = out
        self.shots = 0

    def click(self, report, name):
        target = report["controls"].get(name)
        assert target, f"no {name!r} on the page: {sorted(report['controls'])}"
        wid = wait_for(main_window, 20)
        assert wid, "no main window"
        wx, wy, w, _ = window_box(wid)
        ratio = w / report["innerWidth"]
        xdo("mousemove", int(wx + (target["x"] + target["width"] / 2) * ratio),
            int(wy + (target["y"] + target["height"] / 2) * ratio))
        xdo("click", 1)

    def type_into(self, report, name, text, secret=False):
        """Types text into the field, again if the page shows it did not arrive whole (under load
        a click can land before the field takes the focus, so keys go elsewhere)."""
        held = f"{len(text)} characters" if secret else text
        for attempt in range(3):
            self.click(report, name)
            xdo("key", "--clearmodifiers", "ctrl+a")
            xdo("type", "--delay", "30", text)
            if wait_for(lambda: (self.run.reports() or [{}])[-1].get("values", {}).get(name) == held, 10, step=0.2):
                return
        raise AssertionError(f"{name!r} never held what was typed")

    def shot(self, name):
        time.sleep(0.5)  # under Xvfb the page's newest layout reaches the window a frame later
        wid = main_window()
        if wid:
            self.shots += 1
            screenshot(os.path.join(self.out, f"run-app-{self.shots:02d}-{name}.png"), window_box(wid))


def main():
    args, work = start_run("zendaro-run-app-")
    os.chmod(work, 0o711)
    suite = Suite(args.out)
    standin = os.path.join(os.path.dirname(args.program), "hosted", "standin", "zendaro-hosted-standin")
    standin = standin if os.access(standin, os.X_OK) else None
    wm = WindowManager(work)
    wm.start()
    email = f"person-{os.getpid()}@example.com"

    def sign_up_then_sign_in_again():
        backend = use_backend(free_port())
        first = Run(args.program, work, "first", standin)
        person = Person(first, args.out)
        try:
            first.start()
            # The window does not wait for the stand-in: the door shows while the cluster is made.
            door = first.report(lambda r: r["gate"] == "resolved" and r["step"] == "door", 120, "no door")
            assert door["screen"] == "hook-0-0", door
            assert "[hosted] starting the local stand-in" in first.stdout(), first.stdout()
            person.shot("door")
            person.click(door, "Continue with email")
            signin = first.report(lambda r: r["step"] == "signin", 20, "no e-mail sign-in")
            person.click(signin, "Create an account")
            form = first.report(lambda r: r["step"] == "signup" and "Confirm password" in r["controls"], 20, "no sign-up form")
            person.type_into(form, "Email address", email)
            person.type_into(form, "Create password", PASSWORD, secret=True)
            person.type_into(form, "Confirm password", PASSWORD, secret=True)
            person.shot("sign-up")
            # Sent before the stand-in answers, the form says it could not connect and works once it does.
            # Only reports after each click count: the alert of an earlier try stays on show until the
            # next one settles.
            while True:
                form = first.report(lambda r: r["step"] in ("signup", "verify"), 20, "the form went away")
                if form["step"] == "verify":
                    break
                up = answers(backend)
                seen = len(first.reports())
                person.click(form, "Create account")
                settled = wait_for(lambda: next((r for r in first.reports()[seen:]
                                                 if r["step"] == "verify" or (r["alert"] and "Create account" in r["controls"])), None),
                                   60, step=0.2)
                assert settled, f"the sign-up did not answer; last reports: {first.reports()[-3:]}"
                if settled["step"] == "verify":
                    break
                assert not up, f"the stand-in answered, the form says {settled['alert']!r}"
                print(f"  before the stand-in answered: {settled['alert']!r}")
                assert wait_for(lambda: answers(backend), 240), f"the stand-in never answered: {first.stdout()[-1500:]}"
            line = wait_for(lambda: re.search(rf"^\[mail\] to {re.escape(email)}: Your Zendaro code is (\d{{6}})$",
                                              first.stdout(), re.M), 30)
            mail = re.findall(r"^\[mail\] .*$", first.stdout(), re.M)
            assert line, f"no code on the terminal for {email}; mail printed: {mail}"
            verify = first.report(lambda r: r["step"] == "verify" and "Verification code" in r["controls"], 20, "no code field")
            person.type_into(verify, "Verification code", line.group(1))
            person.shot("code")
            person.click(verify, "Verify email")
            onward = first.report(moved_on, 60, "the account did not move on")
            print(f"  signed up; next screen {onward['screen']}")
            person.shot("next-screen")
            for secret in (PASSWORD,):
                assert secret not in first.stdout() + first.stderr(), "the password reached the terminal"

            # SIGTERM to the program: run-app stops the stand-in by its pids, and nothing of it is left.
            gateway = int(open(os.path.join(first.hosted, "standin.pid")).read())
            postgres = int(open(os.path.join(first.hosted, "postgres.pid")).read())
            status = first.stop_run(signal.SIGTERM)
            assert status == 0, f"run-app ended with {status}"
            assert "[hosted] the local stand-in stopped" in first.stdout()
            for pid in (gateway, postgres):
                assert not os.path.exists(f"/proc/{pid}"), f"process {pid} of the stand-in is still there"
            assert not processes_naming(first.hosted), f"left running: {processes_naming(first.hosted)}"
            assert not answers(backend), "something still answers on the backend's address"

            # The same HOME again: the account kept in the folder signs in with its password.
            shutil.copy(os.path.join(first.root, "stdout.txt"), os.path.join(args.out, "first-run-1-stdout.txt"))
            again = Run(args.program, work, "first", standin)
            if os.path.exists(again.widget_log):
                os.remove(again.widget_log)
            again.start()
            person.run = again
            door = again.report(lambda r: r["gate"] == "resolved" and r["step"] == "door", 120, "no door on the second run")
            person.click(door, "Continue with email")
            signin = again.report(lambda r: r["step"] == "signin" and "Password" in r["controls"], 20, "no sign-in form")
            person.type_into(signin, "Email address", email)
            person.type_into(signin, "Password", PASSWORD, secret=True)
            assert wait_for(lambda: answers(backend), 120), f"the stand-in did not come back: {again.stdout()[-1500:]}"
            signin = again.report(lambda r: r["step"] == "signin", 20, "the sign-in form went away")
            person.click(signin, "Sign in")
            onward = again.report(moved_on, 60, "the second sign-in did not move on")
            person.shot("signed-in-again")
            print(f"  signed in again; next screen {onward['screen']}")
            assert again.stop_run(signal.SIGTERM) == 0
            assert not processes_naming(again.hosted), f"left running: {processes_naming(again.hosted)}"
            first = again
        finally:
            first.cleanup()

    suite.case("make run: the stand-in starts beside the app, a typed sign-up gets its code on the terminal, "
               "SIGTERM leaves nothing running and the next run signs in", sign_up_then_sign_in_again)

    def port_taken_by_another_listener():
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        port = use_backend(listener.getsockname()[1])[1]
        in_use = f"[hosted] 127.0.0.1:{port} is in use: Zendaro will reach whatever answers there"
        taken = Run(args.program, work, "taken", standin)
        try:
            taken.start()
            door = taken.report(lambda r: r["gate"] == "resolved" and r["step"] == "door", 120, "no door beside the taken port")
            assert door["screen"] == "hook-0-0", door
            assert in_use in taken.stdout().splitlines(), taken.stdout()
            assert "starting the local stand-in" not in taken.stdout(), taken.stdout()
            time.sleep(2)
            assert not os.path.exists(taken.hosted), "a stand-in folder was made"
            assert not processes_naming(taken.hosted), "a second stand-in runs"
            # Ctrl-C at the terminal reaches run-app; the program ends as on its own quit.
            status = taken.stop_run(signal.SIGINT, target=taken.proc.pid)
            assert status == 0, f"run-app ended with {status}"
            assert taken.app_pid() is None
        finally:
            taken.cleanup()
            listener.close()

    suite.case("make run with the backend's port taken: one line says so, the app starts, no second stand-in",
               port_taken_by_another_listener)
    wm.stop()
    return finish_run(suite, args, work, ("first", "taken"))


if __name__ == "__main__":
    sys.exit(main())
