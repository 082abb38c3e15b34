#!/usr/bin/env bash
# A game that crashes, seen in the real window under Xvfb: the stand-in game
# dies by SIGSEGV right after a Play asked on the command line, and Home must
# say it crashed, naming the signal in words, in the error colour, with the
# button to the game log. The page reports what its message line shows by
# trying to leave for an address that holds it, which the window refuses and
# writes down.
set -euo pipefail
launcher=$1
root=$2
. "$(dirname "$0")/window_test.sh"

data=$home/.local/share/vesperun1-recomp
python3 "$root/port/make-copy" "$home/copy" >/dev/null
HOME=$home STANDIN_BUILD_SPEED=1000 python3 "$root/port/vesperun1-lle/tools/rebuild.py" \
  --game "$home/copy" --out "$data/install" >"$home/build.log" 2>&1
cat >"$data/launcher.json" <<JSON
{"installDir": "$data/install", "uiLang": "pt-BR", "extraEnv": "STANDIN_CRASH_SIGNAL=SEGV"}
JSON


script='const line = document.getElementById("home-msg");
const tell = () => {
  if (!line.classList.contains("bad"))
    return;
  observer.disconnect();
  const shown = { text: line.textContent, color: getComputedStyle(line).color,
    go: line.querySelector("button.link")?.dataset.go ?? "" };
  location.href = "https://example.invalid/home-msg#" + encodeURIComponent(JSON.stringify(shown));
};
const observer = new MutationObserver(tell);
observer.observe(line, { childList: true, subtree: true, characterData: true, attributes: true });
tell();'
HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= GSETTINGS_BACKEND=memory STANDIN_RUN_SECONDS=0.3 \
  VESPERUN_SMOKE_SCRIPT=$script "$launcher" --play >"$log" 2>&1 &
pid=$!

until_ok grep -q 'page started in window' "$log" || fail "the page did not start"
shown=$(page_report home-msg) || fail "the message line never showed a crash"
echo "message line: $shown"
want='{"text": "O jogo teve uma falha e fechou (falha de segmentação). O modo de depuração (Avançado) grava um relatório da próxima partida: jogue por lá para ver o que deu errado. Mostrar o log do jogo", "color": "rgb(255, 93, 93)", "go": "advanced:log"}'
[ "$shown" = "$want" ] || fail "the message line showed $shown"
grep -q '\[crash\] fatal: signal' "$data/logs/game.log" || fail "the stand-in game did not crash"
