#!/usr/bin/env bash
# The real window under Xvfb refuses to leave its page: once the page has
# started, a script of the test sends it elsewhere (as a link or a file dropped
# on the window would) and the launcher must say it stayed. (WebKit itself
# already keeps a page of our scheme from loading file:// addresses.)
set -euo pipefail
launcher=$1
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

home=$(mktemp -d)
log=$home/launcher.log
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  cat "$log"
  exit 1
}
# Waits until the command succeeds; gives up after a minute.
until_ok() {
  local deadline=$((SECONDS + 60))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

script='window.location.href = "https://example.invalid/elsewhere";'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCRIPT=$script \
  "$launcher" >"$log" 2>&1 &
pid=$!
until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
until_ok grep -q 'the window stays on its page instead of loading https://example.invalid/elsewhere' "$log" ||
  fail "the window did not refuse to leave its page"
kill -0 "$pid" 2>/dev/null || fail "the launcher ended"
cat "$log"
