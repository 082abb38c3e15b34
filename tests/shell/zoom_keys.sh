#!/usr/bin/env bash
# The real window under Xvfb zooms its page with Ctrl and +, − and 0, as a
# browser does: the page then has less (or more) room in its own pixels. A
# script of the test reports the page's width every half second by sending the
# page to an address the window refuses and names in its log.
set -euo pipefail
launcher=$1
. "$(dirname "$0")/window_test.sh"
width_seen() { grep -q "instead of loading https://width.invalid/$1\$" "$log"; }

script='setInterval(() => { window.location.href = "https://width.invalid/" + window.innerWidth; }, 500);'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCRIPT=$script \
  "$launcher" >"$log" 2>&1 &
pid=$!
until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
until_ok width_seen 1100 || fail "the page did not report its width at 100 %"

window=$(xdotool search --sync --name '^Vesperun recomp$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" --clearmodifiers ctrl+plus ctrl+plus
until_ok width_seen 880 || fail "Ctrl + twice did not zoom the page to 125 % (1100 / 1.25 = 880 wide)"
xdotool key --window "$window" --clearmodifiers ctrl+0
until_ok width_seen 1100 || fail "Ctrl 0 did not bring the page back to 100 %"
echo "zoom keys: 100 % → 125 % → 100 %"
