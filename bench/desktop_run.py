"""What each benchmark start of the desktop program gets: private HOME and XDG folders, and one
page script made of the desktop tests' bridge probe in front of the benchmark's own probe."""
import os
import sys

DESKTOP_TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop")
BRIDGE = os.path.join(DESKTOP_TESTS, "probe_bridge.js")
sys.path.insert(0, DESKTOP_TESTS)
from kit import test_backend_script  # noqa: E402


def page_script(path, *probes):
    """Writes the bridge probe and then each of `probes` to `path`, the one script the program loads."""
    with open(path, "w") as out:
        out.write(test_backend_script())
        for part in (BRIDGE, *probes):
            with open(part) as f:
                out.write(f.read())
    return path


def environment(base, script):
    """The caller's environment with HOME and the XDG folders under `base` (made 0700), the
    page script, and the same web view settings as the desktop tests."""
    env = dict(os.environ)
    for key, sub in [("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")]:
        os.makedirs(os.path.join(base, sub), mode=0o700, exist_ok=True)
        env[key] = os.path.join(base, sub)
    # A sanitizer build picked with ZENDARO_BENCH_APP would report GTK's lifetime caches as leaks.
    env.update({"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                "ASAN_OPTIONS": "detect_leaks=0", "ZENDARO_SMOKE_SCRIPT": script})
    return env
