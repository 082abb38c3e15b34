#!/usr/bin/env python3
"""Builds the port (stand-in edition) from your own copy of Vesperun.

Check mode:
    rebuild.py --check-json [--firmware PATH] [--game DIR ...] [--out DIR]
prints one JSON object {"checks": [{"level", "name", "message"}, ...], "ok": bool}.

Build mode:
    rebuild.py [--game DIR ...] [--out DIR] [--dry-run] [--force]
               [--firmware PATH] [--nice N]
builds into DIR (default: this checkout, the folder above vesperun1-lle):
    DIR/install.json                      the install record
    DIR/vesperun1-lle/{run.sh,build/Vesperun1Recomp,game,tools}
    DIR/vesperun1/vfs/PS3_GAME/...        the game folder, copied
    DIR/dev_flash/                        firmware taken out of a PS3UPDAT.PUP
    DIR/.rebuild/                         what each finished stage left; a later run
                                          continues after the last finished stage
--list-steps prints the stages and exits.

Standard output carries one event per line:
    CHECK <level> <name> <message>
    PLAN <n>/<count> <stage> <run|done|skip> <title>
    PROGRESS <stage> <n>/<count> [<message>]
    SUBPROGRESS <stage> <done>/<total>
    STEP-DONE <stage>
    STEP-SKIP <stage> <n>/<count> <reason>     (reason "not requested", "up to date", "dry run")
    ERROR <stage> <message>
    DONE <text>
Standard error carries the log. Exit status: 0 built (or dry run fine), 1 a stage
failed, 2 a prerequisite is missing, 64 a bad command line.

This is the stand-in port: the "translation" stages only pace themselves and
leave notes in .rebuild; "compile" builds game/stand_in_game.c with the C compiler.

Test controls (environment):
    STANDIN_BUILD_SPEED   divide every stage's duration by this factor (a whole
                          build takes about 30 s at 1; e.g. 1000 for tests)
    STANDIN_FAIL          prereq             cmake and sdl2 reported missing (exit 2)
                          prereq:NAME[,NAME] those check items reported failing (exit 2)
                          network            the first fetching stage can't reach its host
                          disk               the first stage that writes a lot runs out of space
                          stage:NAME         stage NAME fails halfway
"""

import argparse
import errno
import hashlib
import json
import os
import platform
import re
import shutil
import struct
import subprocess
import sys
import time

SCRIPT = os.path.realpath(__file__)
PORT_DIR = os.path.dirname(os.path.dirname(SCRIPT))  # vesperun1-lle
ROOT = os.path.dirname(PORT_DIR)  # the checkout

TITLE_ID = "NPQR47213"
DISC_TITLE_ID = "BCQR47212"
TOOLKIT_COMMIT = "5f1e0c2"  # the stand-in toolkit revision
TESTED_FIRMWARE = "4.92"
FIRMWARE_MODULE = "liblv2.sprx"
GAME_PROGRAM = "Vesperun1Recomp"
BOOT_FREE = 3 << 30  # the game wants this much free space to start

# id, title, seconds at speed 1
STAGES = [
    ("toolkit", "Getting the ps3recomp toolkit", 1.5),
    ("venv", "Setting up Python for the translators", 1.5),
    ("game", "Copying your game folder", 1.2),
    ("pup", "Taking the firmware out of PS3UPDAT.PUP", 1.0),
    ("port", "Copying the port's sources", 0.3),
    ("firmware", "Translating the PS3 firmware", 1.2),
    ("ppu", "Translating the game's code", 9.0),
    ("spu", "Translating the SPU programs", 0.8),
    ("jobs", "Translating the SPU job modules", 1.5),
    ("compile", "Compiling the game (the longest step)", 12.0),
    ("finish", "Finishing the install", 0.3),
]
STAGE_IDS = [s[0] for s in STAGES]

# Failing check messages for STANDIN_FAIL=prereq[:NAMES]
CANNED_FAILURES = {
    "python": "python3.12 not found (macOS: brew install python@3.12)",
    "cmake": "cmake not found (macOS: brew install cmake)",
    "ninja": "ninja not found (macOS: brew install ninja)",
    "sdl2": "SDL2 not found (macOS: brew install sdl2)",
    "glslang": "glslangValidator not found (macOS: brew install glslang)",
    "spirv-cross": "spirv-cross not found (macOS: brew install spirv-cross)",
    "compiler": "no C/C++ compiler found (cc)",
    "git": "git not found (needed to fetch the toolkit)",
    "xcode-clt": "Xcode Command Line Tools not installed",
    "patch": "ps3recomp (patch not detected: the toolkit is newer than this port)",
}


class UsageError(Exception):
    pass


class StageError(Exception):
    pass


def emit(*words):
    print(" ".join(str(w) for w in words), flush=True)


def log(text):
    print(text, file=sys.stderr, flush=True)


# ------------------------------------------------------------------ failures

def failure_mode():
    """STANDIN_FAIL as (kind, argument)."""
    value = os.environ.get("STANDIN_FAIL", "").strip()
    if not value:
        return None, None
    kind, _, arg = value.partition(":")
    if kind == "prereq":
        names = [n.strip() for n in arg.split(",") if n.strip()] if arg else ["cmake", "sdl2"]
        return "prereq", names
    if kind in ("network", "disk") and not arg:
        return kind, None
    if kind == "stage" and arg in STAGE_IDS:
        return "stage", arg
    raise UsageError("STANDIN_FAIL=%s: expected prereq[:NAMES], network, disk or stage:<one of %s>"
                     % (value, ", ".join(STAGE_IDS)))


def build_speed():
    raw = os.environ.get("STANDIN_BUILD_SPEED", "").strip()
    if not raw:
        return 1.0
    try:
        speed = float(raw)
    except ValueError:
        speed = 0
    if not speed > 0:
        raise UsageError("STANDIN_BUILD_SPEED=%s: expected a number above 0" % raw)
    return speed


# ------------------------------------------------------------------ the copy

def psf_values(data):
    """Entries of a binary PARAM.SFO as {key: text}; None when it isn't one."""
    if len(data) < 20 or data[:4] != b"\0PSF":
        return None
    key_start, data_start, count = struct.unpack_from("<III", data, 8)
    values = {}
    for i in range(min(count, 512)):
        rec = 20 + 16 * i
        if rec + 16 > len(data):
            return None
        key_off, fmt, length, _size, val_off = struct.unpack_from("<HHIII", data, rec)
        kpos = key_start + key_off
        end = data.find(b"\0", kpos)
        if kpos >= len(data) or end < 0:
            return None
        vpos = data_start + val_off
        if vpos + length > len(data):
            return None
        raw = data[vpos:vpos + length]
        key = data[kpos:end].decode("utf-8", "replace")
        if fmt == 0x0404 and length >= 4:
            values[key] = str(struct.unpack_from("<I", raw)[0])
        else:
            values[key] = raw.decode("utf-8", "replace").rstrip("\0")
    return values


def read_sfo(path):
    try:
        with open(path, "rb") as f:
            return psf_values(f.read())
    except OSError:
        return None


def id_key(text):
    return "".join(c for c in text if c.isascii() and c.isalnum()).upper()


def resolve_game_dir(folder):
    for sub in ("", TITLE_ID, "game/" + TITLE_ID, "dev_hdd0/game/" + TITLE_ID):
        candidate = os.path.join(folder, sub) if sub else folder
        if os.path.isfile(os.path.join(candidate, "PARAM.SFO")):
            return candidate
    return None


def check_game(folder):
    """(game folder, PARAM.SFO values) or raises ValueError with the reason."""
    if not os.path.exists(folder):
        raise ValueError("%s: not found" % folder)
    if not os.path.isdir(folder):
        raise ValueError("%s is a file: pick the game folder (dev_hdd0/game/%s)" % (folder, TITLE_ID))
    game = resolve_game_dir(folder)
    if game is None:
        raise ValueError("%s has no PARAM.SFO: pick the %s folder in RPCS3's dev_hdd0/game" % (folder, TITLE_ID))
    values = read_sfo(os.path.join(game, "PARAM.SFO"))
    if values is None:
        raise ValueError("%s: its PARAM.SFO can't be read" % game)
    title_id = values.get("TITLE_ID", "")
    if id_key(title_id) == DISC_TITLE_ID:
        raise ValueError("%s is the disc release (%s): the port is built from %s" % (game, title_id, TITLE_ID))
    if id_key(title_id) != TITLE_ID:
        raise ValueError("%s is %s, not Vesperun %s" % (game, title_id or "a copy without a title ID", TITLE_ID))
    if not os.path.isfile(os.path.join(game, "USRDIR", "EBOOT.BIN")):
        raise ValueError("%s has no USRDIR/EBOOT.BIN: the copy is incomplete" % game)
    return game, values


def tree_files(folder):
    """(relative path, full path) of every file below folder, sorted."""
    found = []
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in filenames:
            full = os.path.join(dirpath, name)
            found.append((os.path.relpath(full, folder), full))
    found.sort()
    return found


def tree_size(folder):
    total = 0
    for _, full in tree_files(folder):
        try:
            total += os.lstat(full).st_size
        except OSError:
            pass
    return total


def games_fingerprint(games):
    h = hashlib.sha256()
    for game in games:
        h.update(game.encode("utf-8", "surrogateescape") + b"\0")
        for rel, full in tree_files(game):
            st = os.stat(full)
            h.update(("%s %d %d\n" % (rel, st.st_size, st.st_mtime_ns)).encode("utf-8", "surrogateescape"))
    return h.hexdigest()


# ------------------------------------------------------------------ firmware

def rpcs3_dir():
    home = os.environ.get("HOME") or os.environ.get("USERPROFILE") or "."
    if sys.platform == "darwin":
        return os.path.join(home, "Library", "Application Support", "rpcs3")
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(home, ".config")
    return os.path.join(config, "rpcs3")


def firmware_version(dev_flash):
    try:
        with open(os.path.join(dev_flash, "vsh", "etc", "version.txt"), encoding="utf-8", errors="replace") as f:
            m = re.search(r"release:0*([0-9]+\.[0-9]+)", f.read())
            return m.group(1) if m else None
    except OSError:
        return None


def has_modules(folder):
    return any(os.path.isfile(os.path.join(folder, sub, FIRMWARE_MODULE)) for sub in ("", "sys/external"))


class Firmware:
    """What --firmware names: kind "dev_flash", "pup" or None, and the check item."""

    def __init__(self, arg):
        self.kind, self.path, self.version = None, "", None
        arg = (arg or "").strip()
        if not arg:
            default = os.path.join(rpcs3_dir(), "dev_flash")
            if has_modules(default):
                self._dev_flash(default)
            else:
                self.item = ("warn", "pass --firmware <a dev_flash folder or PS3UPDAT.PUP>: none in RPCS3's "
                             "folder (%s); the stand-in game runs without it" % default)
            return
        path = os.path.abspath(os.path.expanduser(arg))
        if os.path.isfile(path):
            try:
                with open(path, "rb") as f:
                    head = f.read(256)
            except OSError as e:
                self.item = ("fail", "%s: %s" % (path, e.strerror))
                return
            if not head.startswith(b"SCEUF"):
                self.item = ("fail", "%s: no dev_flash packages in it" % path)
                return
            m = re.search(rb"firmware ([0-9]+\.[0-9]+)", head)
            self.kind, self.path = "pup", path
            self.version = m.group(1).decode() if m else "unknown"
            self.item = ("ok", '%s: firmware %s, extracted in the "pup" step' % (path, self.version))
        elif os.path.isdir(path):
            if has_modules(path):
                self._dev_flash(path)
            else:
                self.item = ("fail", "PS3 firmware not found: no %s in %s (or its sys/external)" % (FIRMWARE_MODULE, path))
        else:
            self.item = ("fail", "%s: not found" % path)

    def _dev_flash(self, path):
        self.kind, self.path = "dev_flash", path
        self.version = firmware_version(path) or "unknown"
        if self.version == TESTED_FIRMWARE:
            self.item = ("ok", "%s: firmware %s" % (path, self.version))
        else:
            self.item = ("warn", "%s: firmware %s (tested: %s; the modules will differ)"
                         % (path, self.version, TESTED_FIRMWARE))


# ------------------------------------------------------------------ checks

def run_first_line(argv):
    try:
        r = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           errors="replace", timeout=20)
    except (OSError, subprocess.SubprocessError):
        return None
    if r.returncode != 0:
        return None
    lines = (r.stdout or r.stderr).strip().splitlines()
    return lines[0].strip() if lines else ""


def human(n):
    for unit, size in (("GB", 1 << 30), ("MB", 1 << 20), ("KB", 1 << 10)):
        if n >= size:
            return ("%.1f %s" % (n / size, unit)).replace(".0 ", " ")
    return "%d B" % n


def existing_ancestor(path):
    while not os.path.exists(path):
        parent = os.path.dirname(path)
        if parent == path:
            break
        path = parent
    return path


def mount_point(path):
    path = os.path.realpath(existing_ancestor(path))
    while not os.path.ismount(path):
        path = os.path.dirname(path)
    return path


def host_item():
    machine = platform.machine()
    if sys.platform == "darwin":
        version = platform.mac_ver()[0] or "?"
        if machine == "arm64":
            return ("ok", "macOS %s arm64" % version)
        return ("warn", "macOS %s %s: only macOS on Apple Silicon is tested" % (version, machine))
    return ("info", "%s %s %s: the stand-in port builds here; the real one needs macOS on Apple Silicon"
            % (platform.system(), platform.release(), machine))


def tool_item(name, programs, formula):
    for program in programs:
        path = shutil.which(program)
        if path:
            version = run_first_line([path, "--version"])
            return ("ok", "%s (%s)" % (path, version) if version else path)
    return ("optional", "%s not found (macOS: brew install %s); the stand-in build doesn't use it" % (programs[0], formula))


def cmake_item():
    path = shutil.which("cmake")
    if not path:
        return ("optional", "cmake not found (macOS: brew install cmake); the stand-in build doesn't use it")
    line = run_first_line([path, "--version"]) or ""
    m = re.search(r"(\d+)\.(\d+)(\.\d+)?", line)
    if m and (int(m.group(1)), int(m.group(2))) < (3, 20):
        return ("optional", "%s %s: 3.20 or newer needed" % (path, m.group(0)))
    return ("ok", "%s (%s)" % (path, m.group(0) if m else "version unknown"))


def sdl2_item():
    version = None
    if shutil.which("pkg-config"):
        version = run_first_line(["pkg-config", "--modversion", "sdl2"])
    if not version and shutil.which("sdl2-config"):
        version = run_first_line(["sdl2-config", "--version"])
    if version:
        return ("ok", "SDL2 %s" % version)
    return ("optional", "SDL2 not found (macOS: brew install sdl2); the stand-in build doesn't use it")


def compiler():
    return shutil.which(os.environ.get("CC") or "cc")


def compiler_item():
    path = compiler()
    if not path:
        return ("fail", "no C/C++ compiler found (%s)" % (os.environ.get("CC") or "cc"))
    version = run_first_line([path, "--version"])
    return ("ok", "%s: %s" % (path, version) if version else path)


def python_item():
    v = sys.version_info
    text = "%d.%d.%d" % v[:3]
    if v < (3, 10):
        return ("fail", "Python %s (%s) is too old: 3.10 or newer needed (macOS: brew install python@3.12)"
                % (text, sys.executable))
    return ("ok", "Python %s (%s)" % (text, sys.executable))


def disk_item(out, need):
    try:
        free = shutil.disk_usage(existing_ancestor(out)).free
    except OSError as e:
        return ("warn", "%s: free space unknown (%s)" % (out, e.strerror))
    text = "need ~%s, %s free on %s" % (human(need), human(free), mount_point(out))
    if free < need:
        return ("fail", text)
    if free < need + BOOT_FREE:
        return ("warn", text + "; the game needs ~3 GB free to boot")
    return ("ok", text)


def out_item(out):
    base = existing_ancestor(out)
    if os.path.isdir(base) and os.access(base, os.W_OK | os.X_OK):
        return ("ok", out if base == out else "%s (will be created)" % out)
    return ("fail", "%s: not writable" % out)


def gather_checks(out, games, firmware, state):
    """The check items in report order, as (level, name, message)."""
    items = [("host",) + host_item(), ("python",) + python_item(), ("compiler",) + compiler_item()]
    git = shutil.which("git")
    items.append(("git", "ok", "git found") if git else ("git", "warn", "git not found (needed to fetch the toolkit)"))
    items.append(("cmake",) + cmake_item())
    items.append(("ninja",) + tool_item("ninja", ["ninja"], "ninja"))
    items.append(("sdl2",) + sdl2_item())
    items.append(("glslang",) + tool_item("glslang", ["glslangValidator", "glslang"], "glslang"))
    items.append(("spirv-cross",) + tool_item("spirv-cross", ["spirv-cross"], "spirv-cross"))
    if state is not None and os.path.isdir(state.path("venv")):
        items.append(("venv", "info", "existing venv %s" % state.path("venv")))
    items.append(("firmware",) + firmware.item)

    need = 8 << 20
    for folder in games:
        try:
            game, values = check_game(folder)
            need += tree_size(game)
            items.append(("game", "ok", "%s: %s %s (%s)" % (game, values.get("TITLE", "?"),
                                                           values.get("APP_VER") or values.get("VERSION", ""),
                                                           values.get("TITLE_ID", ""))))
        except ValueError as e:
            items.append(("game", "fail", str(e)))
    items.append(("disk",) + disk_item(out, need))
    items.append(("out",) + out_item(out))

    kind, names = failure_mode()
    if kind == "prereq":
        for name in names:
            message = CANNED_FAILURES.get(name)
            if name == "disk":
                message = "need ~%s, %s free on %s" % (human(need), human(need // 4), mount_point(out))
            elif name == "firmware":
                message = "PS3 firmware not found: no %s in %s (or its sys/external)" % (
                    FIRMWARE_MODULE, os.path.join(rpcs3_dir(), "dev_flash"))
            elif name == "game":
                message = "%s has no PARAM.SFO: pick the %s folder in RPCS3's dev_hdd0/game" % (
                    games[0] if games else "the game folder", TITLE_ID)
            elif name == "out":
                message = "%s: not writable" % out
            elif name == "toolkit":
                message = "%s is not a ps3recomp checkout" % state.path("toolkit") if state else "the toolkit is missing"
            elif message is None:
                message = "%s: missing" % name
            replaced = False
            for i, item in enumerate(items):
                if item[0] == name:
                    items[i] = (name, "fail", message)
                    replaced = True
            if not replaced:
                items.append((name, "fail", message))
    return items


# ------------------------------------------------------------------ state

class State:
    """The .rebuild folder: one <stage>.done record per finished stage."""

    def __init__(self, out):
        self.dir = os.path.join(out, ".rebuild")

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def record(self, stage):
        try:
            with open(self.path(stage + ".done"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def finish(self, stage, fingerprint, **extra):
        record = dict(fingerprint=fingerprint, finished_at=utc_now(), **extra)
        write_text(self.path(stage + ".done"), json.dumps(record, indent=2) + "\n")

    def forget(self, stage):
        try:
            os.remove(self.path(stage + ".done"))
        except FileNotFoundError:
            pass


def utc_now():
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())


def write_text(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(tmp, mode)
    os.replace(tmp, path)


def remove_tree(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)


def sources_fingerprint():
    h = hashlib.sha256()
    for sub in ("run.sh", "game", "tools"):
        full = os.path.join(PORT_DIR, sub)
        files = [(sub, full)] if os.path.isfile(full) else [(os.path.join(sub, r), f) for r, f in tree_files(full)]
        for rel, f in files:
            if "__pycache__" in rel:
                continue
            with open(f, "rb") as fh:
                h.update(rel.encode() + b"\0" + hashlib.sha256(fh.read()).digest())
    return h.hexdigest()


def port_commit():
    """BUILD_INFO.json's port_commit in the checkout, else its git revision."""
    try:
        with open(os.path.join(ROOT, "BUILD_INFO.json"), encoding="utf-8") as f:
            value = json.load(f).get("port_commit")
        return value.strip() if isinstance(value, str) else ""
    except (OSError, ValueError, AttributeError):
        pass
    if not shutil.which("git"):
        return ""
    try:
        r = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"], stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return ""
    return r.stdout.strip() if r.returncode == 0 else ""


# ------------------------------------------------------------------ the build

class Build:
    def __init__(self, args):
        self.out = os.path.abspath(os.path.expanduser(args.out)) if args.out else ROOT
        self.games = [os.path.abspath(os.path.expanduser(g)) for g in args.game]
        self.firmware = Firmware(args.firmware)
        self.dry_run, self.force = args.dry_run, args.force
        self.state = State(self.out)
        self.speed = build_speed()
        self.fail_kind, self.fail_arg = failure_mode()
        self.port_dir = os.path.join(self.out, "vesperun1-lle")
        self.vfs = os.path.join(self.out, "vesperun1", "vfs")
        self.game_dir = os.path.join(self.vfs, "PS3_GAME")
        self.executable = os.path.join(self.port_dir, "build", GAME_PROGRAM)
        self.resolved_games = []
        self.count = len(STAGES)
        self.network_used = self.disk_used = False

    # -- pacing and reporting

    def pace(self, stage, fraction):
        time.sleep(dict((s[0], s[2]) for s in STAGES)[stage] * fraction / self.speed)

    def steps(self, stage, total, share=1.0, message=None, last=None):
        """Yields 1..total, pacing share of the stage's time over them and reporting
        SUBPROGRESS done/last (last defaults to total); message(done) gives an
        occasional PROGRESS message."""
        last = last or total
        every = max(1, total // 4)
        for done in range(1, total + 1):
            self.pace(stage, share / total)
            yield done
            emit("SUBPROGRESS", stage, "%d/%d" % (done, last))
            if message and done % every == 0 and done < last:
                emit("PROGRESS", stage, self.number(stage), message(done))

    def number(self, stage):
        return "%d/%d" % (STAGE_IDS.index(stage) + 1, self.count)

    # -- planning

    def fingerprint(self, stage):
        if stage == "toolkit":
            return TOOLKIT_COMMIT
        if stage == "venv":
            return "%s %d.%d" % (sys.executable, *sys.version_info[:2])
        if stage == "game":
            if self.resolved_games:
                return games_fingerprint(self.resolved_games)
            record = self.state.record("game")
            return record and record.get("fingerprint")
        if stage == "pup":
            st = os.stat(self.firmware.path)
            return "%s %d %d" % (self.firmware.path, st.st_size, st.st_mtime_ns)
        if stage == "port":
            return sources_fingerprint()
        if stage == "firmware":
            return self.dev_flash()
        if stage == "compile":
            return compiler()
        return stage

    def requested(self, stage):
        if stage == "pup":
            return self.firmware.kind == "pup"
        if stage == "firmware":
            return self.firmware.kind is not None
        return True

    def outputs_there(self, stage):
        need = {"game": os.path.join(self.game_dir, "PARAM.SFO"),
                "port": os.path.join(self.port_dir, "run.sh"),
                "pup": os.path.join(self.out, "dev_flash"),
                "compile": self.executable,
                "finish": os.path.join(self.out, "install.json")}.get(stage)
        return need is None or os.path.exists(need)

    def plan(self):
        states, chain = [], False
        for stage, _, _ in STAGES:
            record = self.state.record(stage)
            if not self.requested(stage):
                chain = chain or record is not None
                states.append("skip")
            elif (self.force or chain or record is None or not self.outputs_there(stage)
                  or record.get("fingerprint") != self.fingerprint(stage)):
                chain = True
                states.append("run")
            else:
                states.append("done")
        return states

    def dev_flash(self):
        if self.firmware.kind == "pup":
            return os.path.join(self.out, "dev_flash")
        return self.firmware.path

    # -- the run

    def run(self):
        items = gather_checks(self.out, self.games, self.firmware, self.state)
        for folder in self.games:
            try:
                self.resolved_games.append(check_game(folder)[0])
            except ValueError:
                pass
        if not self.games and not (self.state.record("game") and os.path.isfile(os.path.join(self.game_dir, "PARAM.SFO"))):
            items.append(("game", "fail", "no game folder: pass --game <your Vesperun %s folder>" % TITLE_ID))
        for name, level, message in items:
            emit("CHECK", level, name, message)
        failing = [name for name, level, _ in items if level == "fail"]
        if failing:
            emit("ERROR", "check", "missing: %s (see the CHECK lines)" % ", ".join(dict.fromkeys(failing)))
            return 2

        states = self.plan()
        for (stage, title, _), plan in zip(STAGES, states):
            emit("PLAN", self.number(stage), stage, plan, title)
        if self.dry_run:
            for (stage, _, _), plan in zip(STAGES, states):
                reason = {"run": "dry run", "done": "up to date", "skip": "not requested"}[plan]
                emit("STEP-SKIP", stage, self.number(stage), reason)
            would = states.count("run")
            emit("DONE", "dry run: %d of %d stages would run, nothing was changed" % (would, self.count))
            return 0

        log("building into %s (speed x%g)" % (self.out, self.speed))
        os.makedirs(self.state.dir, exist_ok=True)
        started = time.monotonic()
        for i, ((stage, title, _), plan) in enumerate(zip(STAGES, states)):
            if plan != "run":
                if plan == "skip":
                    self.state.forget(stage)
                emit("STEP-SKIP", stage, self.number(stage), "not requested" if plan == "skip" else "up to date")
                continue
            for later, _, _ in STAGES[i:]:
                self.state.forget(later)
            emit("PROGRESS", stage, self.number(stage), title)
            try:
                if self.fail_kind == "stage" and self.fail_arg == stage:
                    self.pace(stage, 0.5)
                    log("%s: stopping halfway as STANDIN_FAIL asks" % stage)
                    raise StageError("%s failed halfway (STANDIN_FAIL=stage:%s)" % (title, stage))
                extra = getattr(self, "stage_" + stage)() or {}
            except StageError as e:
                emit("ERROR", stage, str(e))
                return 1
            except OSError as e:
                log("%s: %s" % (stage, e))
                emit("ERROR", stage, str(e))
                return 1
            self.state.finish(stage, self.fingerprint(stage), **extra)
            emit("STEP-DONE", stage)
        log("built in %.1f s" % (time.monotonic() - started))
        emit("DONE", "Vesperun is installed in %s" % self.out)
        return 0

    # -- stages

    def stage_toolkit(self):
        self.maybe_network_failure("toolkit")
        folder = self.state.path("toolkit")
        log("Cloning into '%s'..." % folder)
        for _ in self.steps("toolkit", 6, message=lambda done: "receiving objects (%d/6)" % done):
            pass
        write_text(os.path.join(folder, "COMMIT"), TOOLKIT_COMMIT + "\n")
        write_text(os.path.join(folder, "README"), "ps3recomp toolkit (stand-in): nothing to translate with.\n")
        log("toolkit at %s" % TOOLKIT_COMMIT)

    def stage_venv(self):
        self.maybe_network_failure("venv")
        packages = ["capstone", "lief", "pyelftools", "construct", "tqdm"]
        for done in self.steps("venv", len(packages)):
            log("Collecting %s (stand-in, nothing downloaded)" % packages[done - 1])
        write_text(self.state.path("venv", "pyvenv.cfg"),
                   "home = %s\nversion = %d.%d.%d\n" % (os.path.dirname(sys.executable), *sys.version_info[:3]))

    def stage_game(self):
        incoming = self.game_dir + ".incoming"
        remove_tree(incoming)
        files = [(rel, full) for game in self.resolved_games for rel, full in tree_files(game)]
        total = sum(os.path.getsize(full) for _, full in files) or 1
        copied, fail_at = 0, total // 2 if self.wants_disk_failure() else None
        for rel, full in files:
            target = os.path.join(incoming, rel)
            if fail_at is not None and copied >= fail_at:
                log("copying %s: No space left on device" % rel)
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC), target)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(full, target)
            size = os.path.getsize(full)
            copied += size
            self.pace("game", size / total)
            emit("SUBPROGRESS", "game", "%d/%d" % (copied, total))
        if fail_at is not None:
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC), incoming)
        remove_tree(self.game_dir)
        os.makedirs(os.path.dirname(self.game_dir), exist_ok=True)
        os.rename(incoming, self.game_dir)
        log("copied %d files (%s) from %s" % (len(files), human(copied), ", ".join(self.resolved_games)))
        return {"games": self.resolved_games}

    def stage_pup(self):
        dev_flash = os.path.join(self.out, "dev_flash")
        incoming = dev_flash + ".incoming"
        remove_tree(incoming)
        modules = ["liblv2.sprx", "libsysutil.sprx", "libfs.sprx", "libaudio.sprx", "libgcm_sys.sprx", "libsre.sprx"]
        for done in self.steps("pup", len(modules), message=lambda done: "package %d of %d" % (done, len(modules))):
            write_text(os.path.join(incoming, "sys", "external", modules[done - 1]),
                       "stand-in module %s from %s\n" % (modules[done - 1], os.path.basename(self.firmware.path)))
        write_text(os.path.join(incoming, "vsh", "etc", "version.txt"), "release:0%s:\n" % self.firmware.version)
        remove_tree(dev_flash)
        os.rename(incoming, dev_flash)

    def stage_port(self):
        if os.path.realpath(self.port_dir) == os.path.realpath(PORT_DIR):
            self.pace("port", 1)
            log("port sources are in place (%s)" % PORT_DIR)
            return
        for sub in ("run.sh", "game", "tools"):
            source, target = os.path.join(PORT_DIR, sub), os.path.join(self.port_dir, sub)
            remove_tree(target)
            os.makedirs(self.port_dir, exist_ok=True)
            if os.path.isdir(source):
                shutil.copytree(source, target, ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
            else:
                shutil.copy2(source, target)
        self.pace("port", 1)
        log("copied the port's sources to %s" % self.port_dir)

    def stage_firmware(self):
        dev_flash = self.dev_flash()
        modules = []
        for sub in ("", "sys/external"):
            folder = os.path.join(dev_flash, sub)
            if os.path.isdir(folder):
                modules += sorted(n for n in os.listdir(folder) if n.endswith(".sprx"))
        modules = modules or [FIRMWARE_MODULE]
        for done in self.steps("firmware", len(modules)):
            log("translated %s" % modules[done - 1])
        write_text(self.state.path("firmware", "modules.txt"), "".join(m + "\n" for m in modules))

    def stage_ppu(self):
        eboot = os.path.join(self.game_dir, "USRDIR", "EBOOT.BIN")
        functions = max(64, os.path.getsize(eboot) // 16) if os.path.isfile(eboot) else 4096
        for _ in self.steps("ppu", 20, message=lambda done: "%d of %d functions" % (functions * done // 20, functions)):
            pass
        write_text(self.state.path("ppu", "functions.txt"), "%d functions translated\n" % functions)
        log("translated %d functions" % functions)

    def stage_spu(self):
        for done in self.steps("spu", 6):
            log("SPU program %d translated" % done)
        write_text(self.state.path("spu", "programs.txt"), "6 programs\n")

    def stage_jobs(self):
        for done in self.steps("jobs", 14, message=lambda done: "job module %d of 14" % done):
            pass
        write_text(self.state.path("jobs", "modules.txt"), "14 job modules\n")

    def stage_compile(self):
        if self.wants_disk_failure():
            self.pace("compile", 0.3)
            log("%s: write error: No space left on device" % self.executable)
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC), self.executable)
        for _ in self.steps("compile", 47, share=0.95, last=48, message=lambda done: "%d of 48 units" % done):
            pass
        cc = compiler()
        source = os.path.join(self.port_dir, "game", "stand_in_game.c")
        os.makedirs(os.path.dirname(self.executable), exist_ok=True)
        tmp = self.executable + ".tmp"
        argv = [cc, "-std=c99", "-O2", "-Wall", "-Wextra", "-o", tmp, source]
        log("$ " + " ".join(argv))
        r = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr)
        if r.returncode != 0:
            raise StageError("the C compiler failed (exit %d); the log above says why" % r.returncode)
        os.chmod(tmp, 0o755)
        os.replace(tmp, self.executable)
        emit("SUBPROGRESS", "compile", "48/48")

    def stage_finish(self):
        values = read_sfo(os.path.join(self.game_dir, "PARAM.SFO")) or {}
        try:
            with open(self.state.path("toolkit", "COMMIT"), encoding="utf-8") as f:
                toolkit = f.read().strip()
        except OSError:
            toolkit = ""
        record = {
            "title": values.get("TITLE", ""),
            "app_ver": values.get("APP_VER") or values.get("VERSION", ""),
            "port_dir": self.port_dir,
            "run_sh": os.path.join(self.port_dir, "run.sh"),
            "executable": self.executable,
            "vfs": self.vfs,
            "dev_flash": self.dev_flash() if self.firmware.kind else "",
            "icon": os.path.join(self.game_dir, "ICON0.PNG"),
            "background": os.path.join(self.game_dir, "PIC1.PNG"),
            "toolkit_commit": toolkit,
            "port_commit": port_commit(),
            "built_at": utc_now(),
        }
        write_text(os.path.join(self.out, "install.json"), json.dumps(record, indent=2, ensure_ascii=False) + "\n")
        self.pace("finish", 1)
        log("wrote %s" % os.path.join(self.out, "install.json"))

    # -- failures on demand

    def maybe_network_failure(self, stage):
        if self.fail_kind != "network" or self.network_used:
            return
        self.network_used = True
        self.pace(stage, 0.3)
        if stage == "toolkit":
            log("Cloning into '%s'..." % self.state.path("toolkit"))
            log("fatal: unable to access 'https://git.example.invalid/ps3recomp.git/': "
                "Could not resolve host: git.example.invalid")
            raise StageError("couldn't fetch the ps3recomp toolkit: Could not resolve host: git.example.invalid")
        log("WARNING: Retrying after connection broken by 'NewConnectionError: Failed to establish a new "
            "connection: [Errno -3] Temporary failure in name resolution'")
        raise StageError("pip couldn't install the translators' packages: Max retries exceeded "
                         "(Temporary failure in name resolution)")

    def wants_disk_failure(self):
        if self.fail_kind != "disk" or self.disk_used:
            return False
        self.disk_used = True
        return True


# ------------------------------------------------------------------ main

class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def parse(argv):
    p = Parser(prog="rebuild.py", description="Builds the port (stand-in edition) from your own copy of Vesperun.")
    p.add_argument("--check-json", action="store_true", help="print the prerequisite report as JSON and exit")
    p.add_argument("--list-steps", action="store_true", help="print the stages and exit")
    p.add_argument("--game", action="append", default=[], metavar="DIR",
                   help="your game folder (RPCS3's dev_hdd0/game/%s); repeatable, later ones overlay" % TITLE_ID)
    p.add_argument("--out", metavar="DIR", help="install folder (default: this checkout)")
    p.add_argument("--dry-run", action="store_true", help="check and plan only; change nothing")
    p.add_argument("--force", action="store_true", help="run every stage, even up-to-date ones")
    p.add_argument("--firmware", metavar="PATH", help="a dev_flash folder or a PS3UPDAT.PUP file")
    p.add_argument("--nice", type=int, default=0, metavar="N", help="lower this build's priority by N")
    return p.parse_args(argv)


def main(argv):
    try:
        args = parse(argv)
        failure_mode()
        if args.list_steps:
            for stage, title, _ in STAGES:
                print("%-9s %s" % (stage, title))
            return 0
        if args.check_json:
            out = os.path.abspath(os.path.expanduser(args.out)) if args.out else ROOT
            games = [os.path.abspath(os.path.expanduser(g)) for g in args.game]
            items = gather_checks(out, games, Firmware(args.firmware), State(out))
            report = {"checks": [{"level": l, "name": n, "message": m} for n, l, m in items],
                      "ok": not any(l == "fail" for _, l, _ in items)}
            print(json.dumps(report, indent=2, ensure_ascii=False), flush=True)
            return 0
        if args.nice:
            try:
                os.nice(args.nice)
            except OSError as e:
                log("nice: %s" % e.strerror)
        return Build(args).run()
    except UsageError as e:
        log("rebuild.py: %s" % e)
        return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
