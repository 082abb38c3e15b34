#!/usr/bin/env python3
"""Times a mode without a window of two builds of the launcher side by side.

    headless_start.py BEFORE AFTER [ROUNDS] [NAME=VALUE...] [ARG...]
    (default 15 rounds of --status; e.g. RECOMPLAUNCHER=1 --play for play mode)

Each round runs BEFORE, then AFTER, each once with its arguments (default
--status), the NAME=VALUE pairs set in its environment and an empty HOME
made for that run, and times it from start to
exit. Prints each round, the medians and the median ratio (BEFORE ÷ AFTER:
above 1 means AFTER is faster), and how many shared libraries each loads.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


SETTINGS = {}  # the NAME=VALUE pairs of the command line


def environment(home, extra=None):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME="", XDG_CONFIG_HOME="")
    env.pop("RECOMPLAUNCHER", None)
    env.update(SETTINGS)
    env.update(extra or {})
    return env


def timed_run(program, args):
    """Seconds from starting `program` until it has exited, with a fresh empty HOME."""
    home = tempfile.mkdtemp(prefix="headless-start-")
    try:
        env = environment(home)
        start = time.monotonic()
        subprocess.run([program] + args, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return time.monotonic() - start
    finally:
        shutil.rmtree(home, ignore_errors=True)


def libraries_loaded(program, args):
    """The shared libraries the dynamic loader maps for one run."""
    home = tempfile.mkdtemp(prefix="headless-start-")
    try:
        run = subprocess.run([program] + args, env=environment(home, {"LD_DEBUG": "libs"}),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        return sum(1 for line in run.stderr.decode("utf-8", "replace").splitlines()
                   if "calling init:" in line)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    args = sys.argv[4:]
    while args and "=" in args[0] and not args[0].startswith("-"):
        name, value = args.pop(0).split("=", 1)
        SETTINGS[name] = value
    args = args or ["--status"]
    # One unmeasured run each, so both find their files in the page cache.
    timed_run(before, args)
    timed_run(after, args)
    old, new, ratios = [], [], []
    for n in range(rounds):
        a = timed_run(before, args)
        b = timed_run(after, args)
        old.append(a)
        new.append(b)
        ratios.append(a / b)
        print("round %2d: before %7.1f ms  after %7.1f ms  ratio %.2f" % (n + 1, a * 1e3, b * 1e3, a / b))
    print("libraries loaded: before %d, after %d" % (libraries_loaded(before, args),
                                                      libraries_loaded(after, args)))
    print("median: before %.1f ms, after %.1f ms" % (statistics.median(old) * 1e3,
                                                      statistics.median(new) * 1e3))
    print("median ratio (before / after): %.2f" % statistics.median(ratios))


if __name__ == "__main__":
    main()
