#!/usr/bin/env bash
# The real window under Xvfb refuses to leave its page: once the page has
# started, a script of the test sends it elsewhere (as a link or a file dropped
# on the window would) and the launcher must say it stayed. (WebKit itself
# already keeps a page of our scheme from loading file:// addresses.)
set -euo pipefail
launcher=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
script='window.location.href = "https://example.invalid/elsewhere";'
log=$(HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory \
  VESPERUN_SMOKE_SCRIPT=$script VESPERUN_SMOKE_SCREENSHOT=$home/shot.png \
  timeout 90 xvfb-run -a -s "-screen 0 1280x900x24" "$launcher" 2>&1) || { echo "$log"; exit 1; }
echo "$log"
grep -q 'the window stays on its page instead of loading https://example.invalid/elsewhere' <<<"$log"
