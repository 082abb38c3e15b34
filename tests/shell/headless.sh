#!/usr/bin/env bash
# The modes without a window never load the window toolkit, nor the libraries
# of downloads and unpacking (with theirs, some forty); window mode loads
# the window module from beside the program, and says clearly when it cannot.
# What is loaded is read from the dynamic loader itself (LD_DEBUG=libs).
set -euo pipefail
launcher=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  # The launcher's own lines, without the loader's trace.
  [ -f "$dir/err" ] && grep -Ev '^ *[0-9]+:' "$dir/err" | tail -20
  exit 1
}

# Runs the launcher with an empty HOME and no display, the loader's trace in
# $dir/err; gives the exit code in $code.
run() {
  local home
  home=$(mktemp -d "$dir/home.XXXXXX")
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u RECOMPLAUNCHER HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= \
    LD_DEBUG=libs "$@" >"$dir/out" 2>"$dir/err" || code=$?
}
inits() { grep -E 'calling init: ' "$dir/err" || true; }

for mode in "--status" "--prepare" "RECOMPLAUNCHER=1 --play"; do
  case $mode in
    RECOMPLAUNCHER=1*) run env RECOMPLAUNCHER=1 "$launcher" --play ;;
    *) run "$launcher" "$mode" ;;
  esac
  [ "$(inits | wc -l)" -gt 0 ] || fail "$mode: no trace from the dynamic loader"
  [ "$code" -lt 128 ] || fail "$mode: ended by a signal ($code)"
  if inits | grep -Eiq 'libgtk|libgdk|libwebkit|libjavascriptcore|vesperun1-window'; then
    fail "$mode loaded the window toolkit: $(inits | grep -Ei 'gtk|gdk|webkit|javascriptcore|window' | head -5)"
  fi
  # Downloads and unpacking open their libraries when they first happen.
  if inits | grep -Eq 'libcurl|libarchive'; then
    fail "$mode loaded the download or unpack library: $(inits | grep -E 'curl|archive' | head -3)"
  fi
done
run "$launcher" --status
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$dir/out" || fail "--status printed no JSON"

# Window mode loads the module beside the program and with it the toolkit;
# without a display it then stops with the launcher's own error.
run "$launcher"
[ "$code" -eq 1 ] || fail "window mode without a display: exit code $code, expected 1"
inits | grep -q "calling init: .*/vesperun1-window.so" || fail "window mode did not load its module"
inits | grep -q "libgtk-3" || fail "window mode did not load GTK"
grep -q "could not be loaded" "$dir/err" && fail "window mode reported its module missing"

# A program without its module: a clear error naming the file, exit code 1, no crash.
mkdir "$dir/alone"
cp "$launcher" "$dir/alone/"
for module in absent broken; do
  [ "$module" = broken ] && echo "not a library" >"$dir/alone/vesperun1-window.so"
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir/alone" "$dir/alone/$(basename "$launcher")" \
    >/dev/null 2>"$dir/err" || code=$?
  [ "$code" -eq 1 ] || fail "$module module: exit code $code, expected 1"
  grep -q "error while running the launcher: .*window module could not be loaded: $dir/alone/vesperun1-window.so: " \
    "$dir/err" || fail "$module module: no clear error"
done
echo "ok"
