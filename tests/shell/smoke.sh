#!/usr/bin/env bash
# Opens the real window under Xvfb with an empty HOME, waits until the page
# reports that it has started, and keeps a picture of it.
set -euo pipefail
launcher=$1
shot=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
log=$(HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCREENSHOT=$shot \
  timeout 90 xvfb-run -a -s "-screen 0 1280x900x24" "$launcher" 2>&1) || { echo "$log"; exit 1; }
echo "$log"
grep -q 'page started in window "main" 1100x740 titled "Vesperun recomp"' <<<"$log"
test -s "$shot"
