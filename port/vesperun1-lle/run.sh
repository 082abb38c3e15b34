#!/bin/sh
# Starts the game. The launcher runs this script with /bin/sh in the port folder
# and the launch environment set; the game replaces the shell (exec), so it keeps
# the script's process id and its exit status is the script's.
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd) || exit 127
game="$here/build/Vesperun1Recomp"
if [ ! -x "$game" ]; then
  echo "run.sh: $game: not built yet (run tools/rebuild.py)" >&2
  exit 127
fi
exec "$game" "$@"
