#!/usr/bin/env bash
# The status's pictures reach the real window's page once: with a large game
# picture, a second status answer only names it, and the page puts it back, so
# both answers hold the same background. The page reports what it saw by
# trying to leave for an address that holds it, which the window refuses and
# writes down.
set -euo pipefail
launcher=$1
root=$2
. "$(dirname "$0")/window_test.sh"

data=$home/.local/share/vesperun1-recomp
copy=$home/copy/dev_hdd0/game/NPQR47213
python3 "$root/port/make-copy" "$copy" >/dev/null
head -c 400000 /dev/urandom >"$copy/PIC1.PNG"
mkdir -p "$data"
printf '{"gamePaths": ["%s"], "uiLang": "en"}\n' "$copy" >"$data/launcher.json"

script='(async () => {
  let shared = 0;
  const reply = window.__vesperun.reply;
  window.__vesperun.reply = (id, answer) => {
    shared += answer?.shared?.length ?? 0;
    reply(id, answer);
  };
  const { invoke } = await import("./js/bridge.js");
  const first = await invoke("get_status");
  const second = await invoke("get_status");
  const shown = { same: first.background === second.background,
    length: second.background?.length ?? 0, shared: shared > 0 };
  location.href = "https://example.invalid/pictures#" + encodeURIComponent(JSON.stringify(shown));
})();'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory VESPERUN_SMOKE_SCRIPT=$script \
  "$launcher" >"$log" 2>&1 &
pid=$!
until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
shown=$(page_report pictures) || fail "the page never reported its status answers"
echo "status answers: $shown"
# 400 000 bytes are 533 336 in base64, after the data URL's 22-byte head.
[ "$shown" = '{"same": true, "length": 533358, "shared": true}' ] || fail "the page saw $shown"
