#!/usr/bin/env bash
# The real window's icon follows the game-icon switch without a restart.
# Under Xvfb: the window starts with the switch off and no icon; a resize of the
# window (done here through Xlib) makes the page flip the switch like a player
# would; the window's _NET_WM_ICON then holds the composed picture.
set -euo pipefail
launcher=$1
root=$2
. "$(dirname "$0")/window_test.sh"

data=$home/.local/share/vesperun1-recomp
python3 "$root/port/make-copy" "$home/copy" >/dev/null
HOME=$home STANDIN_BUILD_SPEED=1000 python3 "$root/port/vesperun1-lle/tools/rebuild.py" \
  --game "$home/copy" --out "$data/install" >"$home/build.log" 2>&1
cat >"$data/launcher.json" <<JSON
{"installDir": "$data/install", "gameIcon": false, "uiLang": "en"}
JSON

script='addEventListener("resize", () => {
  document.querySelector(".nav-btn[data-view=graphics]").click();
  document.getElementById("game-icon").click();
}, { once: true });'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCRIPT=$script \
  "$launcher" >"$log" 2>&1 &
pid=$!

until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
window=$(xwininfo -root -tree | awk '/"Vesperun recomp"/ { print $1; exit }')
[ -n "$window" ] || fail "no window titled Vesperun recomp"
# The first picture's size, e.g. "256 x 256"; nothing while the window has no icon.
icon() { xprop -id "$window" -notype -f _NET_WM_ICON 32c ' $0 x $1\n' _NET_WM_ICON | grep -o '[0-9]* x [0-9]*'; }
before=$(icon || true)
[ -z "$before" ] || fail "the window has an icon before the switch: $before"

python3 - "$window" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
display = x.XOpenDisplay(None)
x.XResizeWindow(ctypes.c_void_p(display), ctypes.c_ulong(int(sys.argv[1], 16)), 1000, 700)
x.XFlush(ctypes.c_void_p(display))
x.XCloseDisplay(ctypes.c_void_p(display))
PY

until_ok icon || fail "the window's icon did not change after the switch"
test -s "$data/app-icon.png" || fail "no composed icon in the data folder"
grep -q '"gameIcon": *true' "$data/launcher.json" || fail "the switch was not saved"
after=$(icon)
[ "$after" = "256 x 256" ] || fail "the window's largest icon is $after, not 256 x 256"
echo "window icon after the switch: $after"
