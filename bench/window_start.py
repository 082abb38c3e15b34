#!/usr/bin/env python3
"""Times the window's start side by side with a bare WebKitGTK window.

    window_start.py LAUNCHER MINIMAL_WINDOW [ROUNDS]   (default 7)

Each round starts the launcher (empty HOME, VESPERUN_TRACE_START set) and
waits for its "first page call" mark on standard error, then starts the
reference window (bench/minimal_window) and waits for its "message" line;
both are timed from the moment the process is started. The two run in turn
in one X server (Xvfb when DISPLAY is not set). Prints each round, the
medians and the median ratio (reference ÷ ours: 1 means as fast as a bare
window; the goal is at least 1 / 1.2), then the median time of our whole
start-up (until the page says it has started).
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def x_server():
    """A display to use and the Xvfb process started for it (or None)."""
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"], None
    for number in range(90, 140):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            display = ":%d" % number
            server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 30
            while not os.path.exists("/tmp/.X11-unix/X%d" % number):
                if server.poll() is not None or time.monotonic() > deadline:
                    sys.exit("Xvfb did not start on " + display)
                time.sleep(0.05)
            return display, server
    sys.exit("no free display number for Xvfb")


def end_group(child):
    """Ends the child and everything it started (it leads a session of its own)."""
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    child.wait()


def time_until(command, mark, env):
    """Seconds from starting `command` until a line containing `mark` appears on its standard error."""
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        for line in child.stderr:
            if mark in line.decode("utf-8", "replace"):
                return time.monotonic() - start
        sys.exit("%s ended without %r" % (command[0], mark))
    finally:
        end_group(child)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    launcher, minimal = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    display, server = x_server()
    home = tempfile.mkdtemp(prefix="window-start-")
    try:
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME="", XDG_CONFIG_HOME="",
                   GSETTINGS_BACKEND="memory", VESPERUN_TRACE_START="1")
        # One unmeasured start each, so both find the system's files in the page cache.
        time_until([launcher], "first page call", env)
        time_until([minimal], "message", env)
        ours, reference, ratios = [], [], []
        for n in range(rounds):
            a = time_until([launcher], "first page call", env)
            b = time_until([minimal], "message", env)
            ours.append(a)
            reference.append(b)
            ratios.append(b / a)
            print("round %d: ours %.3f s, bare window %.3f s, ratio %.2f" % (n + 1, a, b, b / a))
        print("window start to the first page call: median ours %.3f s, bare window %.3f s, "
              "median ratio %.2f (goal at least %.2f)"
              % (statistics.median(ours), statistics.median(reference), statistics.median(ratios), 1 / 1.2))
        # The whole start-up, for the record: until the page reports it has
        # started (the window tests' hook prints that line).
        started_env = dict(env, VESPERUN_SMOKE_SCRIPT="void 0")
        started = [time_until([launcher], "page started in window", started_env) for _ in range(rounds)]
        print("window start to the page's start-up done (ours only): median %.3f s" % statistics.median(started))
    finally:
        shutil.rmtree(home, ignore_errors=True)
        if server is not None:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
