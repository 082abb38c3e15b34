# What the real-window tests share; sourced by each after `set -euo pipefail`
# and after it has taken its arguments. Reruns the test under Xvfb when there
# is no display, gives it a temporary home ($home) with the launcher's log
# ($log) in it, ends the launcher it started ($pid) and removes the home when
# it ends, and offers `fail` (says why, shows the log, exits 1) and `until_ok`
# (retries a command for up to a minute).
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
# A page tells what it saw by trying to leave for
# https://example.invalid/NAME#JSON, which the window refuses and writes down:
# waits for that and prints the JSON (non-ASCII kept as it is).
page_report() {
  until_ok grep -q "instead of loading https://example.invalid/$1#" "$log" || return 1
  grep -o "https://example.invalid/$1#.*" "$log" | head -1 |
    python3 -c 'import json, sys, urllib.parse; print(json.dumps(json.loads(urllib.parse.unquote(sys.stdin.read().split("#", 1)[1])), ensure_ascii=False))'
}
