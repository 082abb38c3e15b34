#!/usr/bin/env python3
"""The window's main loop during a scripted run: the longest stall.

    main_loop_lag.py LAUNCHER [ROUNDS]   (default 3)

Prepares the stand-in port in a temporary HOME (port/make-copy, then the
launcher's --prepare), then, each round, opens the real window (Xvfb when
DISPLAY is not set) with VESPERUN_LAG_PROBE set: a 5 ms timer on the GTK loop
reports each new longest gap between its ticks beyond its period, counted
from the page's start. A script in the page then plays a debug run, polls
the status while the game runs, asks for a save export and the save overview,
takes a capture and packs the debug report, stops the game and polls again,
and finally asks the window to leave its page, which the window refuses and
logs: the end mark. Prints each round's longest stall, the median and the
load average beside it; the goal is no stall over 50 ms.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_start import end_group, x_server  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DONE = "https://example.invalid/lag-probe-done"
STALL = "[launcher] main loop: longest stall "


def script(export):
    return """(() => {
  const post = (cmd, args) => window.webkit.messageHandlers.vesperun.postMessage(
      JSON.stringify({ id: 'lag-' + cmd + '-' + Math.random(), cmd, args: args || {} }));
  const at = (ms, work) => setTimeout(work, ms);
  at(0, () => post('play', { diagnostic: true }));
  for (let i = 0; i < 12; i++) at(400 + i * 250, () => post('get_status'));
  at(1500, () => post('saves_export_zip', { dest: %s }));
  at(1700, () => post('saves_overview'));
  at(2000, () => post('read_game_log', {}));
  at(2500, () => post('report_capture'));
  at(3000, () => post('report_zip', {}));
  at(4500, () => post('stop_game'));
  at(5500, () => post('get_status'));
  at(5700, () => post('report_list'));
  at(7000, () => { window.location.href = '%s'; });
})();""" % (repr(export), DONE)


def prepare(home, launcher, env):
    copy = subprocess.run([os.path.join(SOURCE, "port/make-copy"), os.path.join(home, "copy")],
                          check=True, capture_output=True, text=True).stdout.strip()
    done = subprocess.run([launcher, "--prepare", "--game", copy], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("preparing the stand-in failed:\n" + done.stdout + done.stderr)


def check_the_run(home):
    """The script did what it says: a debug run that started and was stopped, and its report packed."""
    reports = os.path.join(home, ".local/share/vesperun1-recomp/reports")
    names = sorted(os.listdir(reports)) if os.path.isdir(reports) else []
    folders = [name for name in names if os.path.isdir(os.path.join(reports, name))]
    if not folders:
        sys.exit("the scripted run made no debug report: the game did not start")
    newest = os.path.join(reports, folders[-1])
    with open(os.path.join(newest, "events.tsv"), encoding="utf-8") as events:
        kinds = [line.split("\t")[3] for line in events if line.count("\t") >= 4 and not line.startswith("#")]
    for kind in ("start", "stop", "exit"):
        if kind not in kinds:
            sys.exit("the debug run's events lack %r: %s" % (kind, kinds))
    if not any(name.endswith(".zip") for name in names):
        sys.exit("the debug report was not packed")


# The machine's own stall beside it: a process that only sleeps 5 ms at a
# time and records the longest oversleep. On a busy machine a thread that is
# ready may still wait for a core; that part of a stall is not the window's.
REFERENCE = """
import sys, time
longest, last, end = 0.0, time.monotonic(), time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    time.sleep(0.005)
    now = time.monotonic()
    longest = max(longest, now - last - 0.005)
    last = now
print("%.1f" % (longest * 1000))
"""


def reference_stall(seconds):
    return subprocess.Popen([sys.executable, "-c", REFERENCE, str(seconds)], stdout=subprocess.PIPE, text=True)


def one_round(launcher, env, home):
    env = dict(env, VESPERUN_LAG_PROBE="1",
               VESPERUN_SMOKE_SCRIPT=script(os.path.join(home, "export.zip")))
    child = subprocess.Popen([launcher], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    longest = 0.0
    started = False
    deadline = time.monotonic() + 120
    try:
        for raw in child.stderr:
            line = raw.decode("utf-8", "replace")
            if "page started in window" in line:
                started = True
            elif started and line.startswith(STALL):
                longest = max(longest, float(line[len(STALL):].split()[0]))
            elif DONE in line:
                return longest
            if time.monotonic() > deadline:
                break
        sys.exit("the scripted run did not finish")
    finally:
        end_group(child)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    launcher = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    display, server = x_server()
    home = tempfile.mkdtemp(prefix="vesperun-lag-")
    env = dict(os.environ, HOME=home, DISPLAY=display, GSETTINGS_BACKEND="memory",
               XDG_DATA_HOME="", XDG_CONFIG_HOME="")
    env.pop("RECOMPLAUNCHER", None)
    try:
        prepare(home, launcher, env)
        stalls, references = [], []
        for r in range(rounds):
            reference = reference_stall(10)
            stall = one_round(launcher, env, home)
            beside = float(reference.communicate()[0].strip() or "nan")
            check_the_run(home)
            stalls.append(stall)
            references.append(beside)
            print("round %d: longest stall %.1f ms (a process that only sleeps, beside it: %.1f ms)"
                  % (r + 1, stall, beside), flush=True)
        load = os.getloadavg()
        print("main loop, longest stall: median %.1f ms, worst %.1f ms (goal: at most 50 ms); "
              "a sleeping process beside it: median %.1f ms; load %.2f %.2f %.2f"
              % (statistics.median(stalls), max(stalls), statistics.median(references), *load))
    finally:
        shutil.rmtree(home, ignore_errors=True)
        if server is not None:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
