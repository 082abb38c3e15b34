#!/usr/bin/env python3
"""Memory of the launcher's window against a bare WebKitGTK window.

    window_memory.py LAUNCHER MINIMAL_WINDOW [ROUNDS] [SECONDS]   (default 3 rounds, 10 s)

Each round starts the launcher (empty HOME) and waits for its page's first
call, then waits SECONDS more and sums the proportional set size (PSS,
from /proc/PID/smaps_rollup) of the program and every process it started
(the web and network processes); then the same for bench/minimal_window
--stay after its page's message. Both in one X server (Xvfb when DISPLAY is
not set). Prints each round, the medians and the median ratio (ours ÷ the
bare window: the goal is at most 1.1), with the load.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from window_start import end_group, x_server


def group_pss_kb(group):
    """PSS in kilobytes of every process in the process group."""
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[2]) != group:
                continue
            with open("/proc/%s/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except (OSError, IndexError, ValueError):
            continue
    return total


def pss_after(command, mark, env, seconds):
    """Megabytes of PSS of `command` and its children `seconds` after `mark` on standard error."""
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        for line in child.stderr:
            if mark in line.decode("utf-8", "replace"):
                break
        else:
            sys.exit("%s ended without %r" % (command[0], mark))
        time.sleep(seconds)
        return group_pss_kb(child.pid) / 1024
    finally:
        end_group(child)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    launcher, minimal = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 10
    display, server = x_server()
    try:
        ours, theirs, ratios = [], [], []
        for n in range(rounds):
            home = tempfile.mkdtemp(prefix="window-memory-")
            env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME="", XDG_CONFIG_HOME="",
                       GSETTINGS_BACKEND="memory", VESPERUN_TRACE_START="1")
            a = pss_after([launcher], "first page call", env, seconds)
            b = pss_after([minimal, "--stay"], "message", env, seconds)
            ours.append(a)
            theirs.append(b)
            ratios.append(a / b)
            print("round %d: ours %6.1f MB  bare window %6.1f MB  ratio %.2f" % (n + 1, a, b, a / b))
        load = " ".join("%.2f" % x for x in os.getloadavg())
        print("median: ours %.1f MB, bare window %.1f MB, median ratio %.2f (goal at most 1.1; load %s)"
              % (statistics.median(ours), statistics.median(theirs), statistics.median(ratios), load))
    finally:
        if server:
            server.kill()


if __name__ == "__main__":
    main()
