#!/usr/bin/env bash
# Start-up phases (empty and large store), memory, script per view and bridge figures of zendaro
# against a minimal WebKitGTK program, in Xvfb; then, signed in against the hosted stand-in, the
# journey's place in start-up. The large store is made once into build-bench/.
set -euo pipefail
root="${ZENDARO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
app="${ZENDARO_BENCH_APP:-$root/build-bench/zendaro}"
[[ -x "$app" ]] || { echo "no $app (make bench builds it)"; exit 1; }
minimal="$root/build-bench/bench_desktop_minimal"
# shellcheck disable=SC2046
gcc -O2 -o "$minimal" "$root/bench/desktop/minimal_webview.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
  /usr/bin/python3 "$root/bench/desktop/measure.py" "$app" "$minimal" "$root/bench/desktop/app_probe.js" \
  "$root/ui/dist" "$root/build-bench" 2>/dev/null

# Signed in against the hosted stand-in, when this build has one: the journey's place in start-up.
standin=""
for candidate in "$root"/build-bench/hosted/standin/zendaro-hosted-standin \
                 "$root"/build-test/hosted/standin/zendaro-hosted-standin; do
  [[ -z "$standin" && -x "$candidate" ]] && standin="$candidate"
done
if [[ -z "$standin" ]] || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "signed-in start-up: skipped (no hosted stand-in build or no gnome-keyring-daemon)"
  exit 0
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/zendaro-bench-journey.XXXXXX")"
# The stand-in's database cluster runs as another user and needs its way into the folder.
chmod 0711 "$work"
trap '"$root/scripts/hosted-down" --dir "$work/standin" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
if ! ZENDARO_STANDIN_BIN="$standin" ASAN_OPTIONS="detect_leaks=0" \
  "$root/scripts/hosted-up" --dir "$work/standin" --port free --config "$root/hosted/tests/standin.test.json" >/dev/null; then
  echo "signed-in start-up: the hosted stand-in did not start"
  exit 1
fi
(
  set -a
  # shellcheck disable=SC1091
  . "$work/standin/hosted.env"
  set +a
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
    /usr/bin/python3 "$root/bench/desktop/journey.py" "$app" "$root/ui/dist" "$work" "$root/ui" 2>/dev/null
)
