#!/usr/bin/python3
"""The journey's place in start-up, signed in against the hosted stand-in: the script main loads
before its first paint for an onboarded account (and whether the journey's chunk is among it), and
for an account that has not onboarded, launch to its first journey step painted against launch to
the onboarded account's popup painted. Each figure is a second start of its account's store (a
seed start signs in and links first). Runs inside an X server and a session bus; prints only."""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from desktop_run import DESKTOP_TESTS, environment, page_script  # noqa: E402
from figures import figure  # noqa: E402
sys.path.insert(0, DESKTOP_TESTS)
from kit import Keyring, hosted_fixture_token  # noqa: E402

APP, DIST, WORK, UI = sys.argv[1:5]
RUNS = int(os.environ.get("ZENDARO_BENCH_RUNS", "5"))
with open(os.path.join(UI, "src", "services", "onboarding", "consent.ts")) as f:
    CONSENT_VERSION = re.search(r"CONSENT_POLICY_VERSION = '([^']+)'", f.read()).group(1)


def script_for(seed):
    mode = os.path.join(WORK, f"journey_mode_{seed}.js")
    with open(mode, "w") as f:
        f.write(f"const zendaroBenchSeed = {json.dumps(seed)};\n"
                f"const zendaroBenchConsentVersion = {json.dumps(CONSENT_VERSION)};\n")
    return page_script(os.path.join(WORK, f"bench_journey_{seed}.js"), mode, os.path.join(HERE, "journey_probe.js"))


def log_lines(env):
    try:
        with open(os.path.join(env["XDG_STATE_HOME"], "app.zendaro.Zendaro", "widget.log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def wait_line(env, prefix, after=0, timeout=120):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = [l for l in log_lines(env) if l.startswith(prefix)]
        if len(found) > after:
            return found[after]
        time.sleep(0.01)
    raise RuntimeError(f"no {prefix!r} line")


def script_bytes(names):
    total, journey = 0, False
    for url in names:
        path = url.split("zendaro://app/", 1)[-1].split("?", 1)[0]
        if path.endswith(".js") and os.path.isfile(os.path.join(DIST, path)):
            total += os.path.getsize(os.path.join(DIST, path))
            journey = journey or os.path.basename(path).startswith("OnboardingFlow-")
    return total, journey


def start(env):
    return subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(proc):
    proc.terminate()
    proc.wait()


def one_account(keyring, seed, want, measure="none"):
    """Seed start, then the measured second start: (launch to painted in ms, script bytes, journey
    chunk, and with the "recap-measure" mode the recap's mount to its frame's first drawn day in ms)."""
    base = tempfile.mkdtemp(prefix="zendaro-bench-journey-")
    try:
        keyring.store(hosted_fixture_token())
        env = environment(base, script_for(seed))
        proc = start(env)
        try:
            assert wait_line(env, "[bench] seeded") == "[bench] seeded ok", log_lines(env)[-5:]
        finally:
            stop(proc)
        env = environment(base, script_for(measure))
        seen = sum(1 for l in log_lines(env) if l.startswith("[bench] painted "))
        launched = time.time() * 1000
        proc = start(env)
        recap = None
        try:
            line = wait_line(env, "[bench] painted ", after=seen)
            if measure == "recap-measure":
                recap_line = wait_line(env, "[bench] recap ")
                mounted, drawn = recap_line.split(" ")[2:4]
                assert mounted != "none", f"the recap did not draw its frame: {recap_line}"
                recap = float(drawn) - float(mounted)
        finally:
            stop(proc)
        _, _, what, at, names = line.split(" ", 4)
        assert what == want, f"the second start showed {what}, not {want}"
        total, journey = script_bytes(json.loads(names))
        return float(at) - launched, total, journey, recap
    finally:
        subprocess.run(["rm", "-rf", base])


keyring = Keyring(environment(tempfile.mkdtemp(prefix="keyring-", dir=WORK), script_for("none")))
keyring.start()
onboarded, journey, recap = [], [], []
for _ in range(RUNS):
    onboarded.append(one_account(keyring, "onboarded", "popup"))
    journey.append(one_account(keyring, "journey", "journey"))
    recap.append(one_account(keyring, "recap", "journey", "recap-measure"))
keyring.clear()

popup_ms = statistics.median(r[0] for r in onboarded)
journey_ms = statistics.median(r[0] for r in journey)
load = os.getloadavg()[0]
print(f"signed in, second start of each account (median of {RUNS} runs; load {load:.1f}):")
print(f"  onboarded: main's script before its first paint {statistics.median(r[1] for r in onboarded) / 1024:8.1f} KB; "
      f"journey chunk among it: {'yes' if any(r[2] for r in onboarded) else 'no'}")
print(f"  onboarded: launch to the popup painted          {popup_ms:8.1f} ms")
print(f"  not onboarded: launch to the first journey step painted {journey_ms:8.1f} ms  "
      f"ratio {journey_ms / popup_ms:5.2f}  (goal <= 1.5)")
print(f"  not onboarded: main's script by then            {statistics.median(r[1] for r in journey) / 1024:8.1f} KB")
print(f"  at the recap: launch to main's first paint       {statistics.median(r[0] for r in recap):8.1f} ms; "
      f"recap mount to its frame's first drawn day {statistics.median(r[3] for r in recap):8.1f} ms")
figure("launch to first journey step painted / to the popup painted", journey_ms / popup_ms, 1.5)
