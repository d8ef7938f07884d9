# Sourced by the page benchmarks that sign in through the hosted stand-in (after $root and $work
# are set). standin_bin prints the first built stand-in, build-bench's before build-test's, or
# nothing; standin_up BIN starts it on a free port in $work/standin, stopped and $work removed when
# the script exits, and exports its settings for the pages.
standin_bin() {
  local candidate
  for candidate in "$root/build-bench/hosted/standin/zendaro-hosted-standin" \
                   "$root/build-test/hosted/standin/zendaro-hosted-standin"; do
    if [[ -x "$candidate" ]]; then
      echo "$candidate"
      return
    fi
  done
}

standin_up() {
  # The cluster runs as the postgres user, which must be able to reach its folder.
  chmod 0711 "$work"
  trap "$(printf '%q --dir %q >/dev/null 2>&1 || true; rm -rf %q' "$root/scripts/hosted-down" "$work/standin" "$work")" EXIT
  ZENDARO_STANDIN_BIN="$1" ASAN_OPTIONS="detect_leaks=0" \
    "$root/scripts/hosted-up" --dir "$work/standin" --port free --config "$root/hosted/tests/standin.test.json" >/dev/null
  set -a
  # shellcheck disable=SC1091
  . "$work/standin/hosted.env"
  set +a
}
