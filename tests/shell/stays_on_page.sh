#!/usr/bin/env bash
# The real window under Xvfb refuses to leave its page: once the page has
# started, a script of the test sends it elsewhere (as a link or a file dropped
# on the window would) and the launcher must say it stayed. (WebKit itself
# already keeps a page of our scheme from loading file:// addresses.)
set -euo pipefail
launcher=$1
. "$(dirname "$0")/window_test.sh"

script='window.location.href = "https://example.invalid/elsewhere";'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCRIPT=$script \
  "$launcher" >"$log" 2>&1 &
pid=$!
until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
until_ok grep -q 'the window stays on its page instead of loading https://example.invalid/elsewhere' "$log" ||
  fail "the window did not refuse to leave its page"
kill -0 "$pid" 2>/dev/null || fail "the launcher ended"
cat "$log"
