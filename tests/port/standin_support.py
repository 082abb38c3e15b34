"""Helpers shared by the stand-in port's tests: paths, runners, and readers of
the formats the launcher reads, written from the formats' descriptions rather
than from the stand-in's own code, so the two check each other."""

import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PORT = os.path.join(REPO, "port")
MAKE_COPY = os.path.join(PORT, "make-copy")
LLE = os.path.join(PORT, "vesperun1-lle")
REBUILD = os.path.join(LLE, "tools", "rebuild.py")
TRIAGE = os.path.join(LLE, "tools", "log_triage.py")
GAME_SOURCE = os.path.join(LLE, "game", "stand_in_game.c")

STAGES = [
    ("toolkit", "Getting the ps3recomp toolkit", 3),
    ("venv", "Setting up Python for the translators", 3),
    ("game", "Copying your game folder", 2),
    ("pup", "Taking the firmware out of PS3UPDAT.PUP", 1),
    ("port", "Copying the port's sources", 0.2),
    ("firmware", "Translating the PS3 firmware", 2),
    ("ppu", "Translating the game's code", 30),
    ("spu", "Translating the SPU programs", 1),
    ("jobs", "Translating the SPU job modules", 3),
    ("compile", "Compiling the game (the longest step)", 50),
    ("finish", "Finishing the install", 0.1),
]
KEYWORDS = {"PLAN", "PROGRESS", "SUBPROGRESS", "STEP-DONE", "STEP-SKIP", "ERROR", "CHECK", "DONE"}
INSTALL_MEMBERS = ["title", "app_ver", "port_dir", "run_sh", "executable", "vfs", "dev_flash", "icon",
                   "background", "toolkit_commit", "port_commit", "built_at"]

_temp_root = tempfile.mkdtemp(prefix="standin-tests-")
atexit.register(shutil.rmtree, _temp_root, True)


def temp_dir(name):
    path = tempfile.mkdtemp(prefix=name + "-", dir=_temp_root)
    return path


def clean_env(home, **extra):
    """A small environment: PATH, a temporary HOME, nothing of the caller's game settings."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    env.update({k: v for k, v in extra.items() if v is not None})
    return env


def make_copy(dest, *options):
    r = subprocess.run([sys.executable, MAKE_COPY, dest, *options], capture_output=True, text=True, check=True)
    return r.stdout


class Run:
    def __init__(self, completed):
        self.code = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr
        self.lines = completed.stdout.splitlines()

    def keyword(self, word):
        """The argument lists of the lines with this keyword."""
        return [line.split(" ")[1:] for line in self.lines if line.split(" ")[0] == word]

    def step_events(self):
        """(keyword, stage) of the STEP-DONE, STEP-SKIP and ERROR lines, in order."""
        return [(line.split(" ")[0], line.split(" ")[1]) for line in self.lines
                if line.split(" ")[0] in ("STEP-DONE", "STEP-SKIP", "ERROR")]


def rebuild(*args, home=None, speed="1000", fail=None, env_extra=None):
    env = clean_env(home or temp_dir("home"), STANDIN_BUILD_SPEED=speed, STANDIN_FAIL=fail)
    env.update(env_extra or {})
    return Run(subprocess.run([sys.executable, REBUILD, *args], env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=120))


_built = {}


def built_install():
    """One fast build shared by the tests of a run: (copy folder, out folder, Run)."""
    if not _built:
        copy = temp_dir("copy")
        make_copy(copy)
        out = os.path.join(temp_dir("install"), "install")
        _built.update(copy=copy, out=out, run=rebuild("--game", copy, "--out", out, "--nice", "10"))
    return _built["copy"], _built["out"], _built["run"]


# ---------------------------------------------------------------- formats

def parse_psf(data):
    """Binary PARAM.SFO: (header fields, [(key, fmt, data, max, key offset, value offset)])."""
    magic, version, key_start, data_start, count = struct.unpack_from("<4sIIII", data, 0)
    assert magic == b"\0PSF", magic
    entries = []
    for i in range(count):
        key_off, fmt, length, size, val_off = struct.unpack_from("<HHIII", data, 20 + 16 * i)
        kpos = key_start + key_off
        key = data[kpos:data.index(b"\0", kpos)].decode()
        vpos = data_start + val_off
        assert vpos + size <= len(data)
        entries.append((key, fmt, data[vpos:vpos + length], size, key_off, val_off))
    return dict(version=version, key_start=key_start, data_start=data_start, count=count), entries


def psf_value(entry):
    key, fmt, raw = entry[:3]
    if fmt == 0x0404:
        return struct.unpack("<I", raw[:4])[0]
    return raw.decode().rstrip("\0")


def sfo_text_values(text):
    """The text form of PARAM.SFO: KEY=VALUE lines, other lines continue the last value."""
    values, order, current = {}, [], None
    for line in text.split("\n"):
        line = line[:-1] if line.endswith("\r") else line
        key, eq, rest = line.partition("=")
        if eq and key and all(c.isascii() and (c.isupper() or c.isdigit() or c == "_") for c in key):
            values[key] = rest
            order.append(key)
            current = key
        elif current:
            values[current] += "\n" + line
    if current and values[current].endswith("\n"):
        values[current] = values[current][:-1]
    return values, order


def pfd_list(data):
    """A port PARAM.PFD: one safe file name per line; None when it isn't one."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    names = [line.strip() for line in text.replace("\r\n", "\n").split("\n") if line.strip()]
    for name in names:
        if name in (".", "..") or any(c in name for c in "/:\\\0") or len(name.encode()) >= 64:
            return None
    return names


def png_info(data):
    """(width, height, colour type, raw scanline bytes) of a PNG, checking every chunk's CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, info = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack_from(">I", data, pos + 8 + length)
        assert crc == zlib.crc32(kind + body), kind
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8
            info = (w, h, colour)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    return info + (zlib.decompress(idat),)


def trp_entries(data):
    """TROPHY.TRP: {name: bytes} from the big-endian entry table."""
    assert data[:4] == b"\xdc\xa2\x4d\x00"
    count, size = struct.unpack_from(">II", data, 16)
    assert size >= 48
    files = {}
    for i in range(count):
        base = 64 + i * size
        name = data[base:base + 32].split(b"\0")[0].decode("latin-1")
        start, length = struct.unpack_from(">QQ", data, base + 32)
        assert start + length <= len(data), name
        files[name] = data[start:start + length]
    return files


def ppm_info(data):
    """(width, height, pixel bytes) of a binary P6 picture with largest value 255."""
    assert data[:2] == b"P6"
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1] in (b" ", b"\n", b"\r", b"\t"):
            pos += 1
        start = pos
        while data[pos:pos + 1].isdigit():
            pos += 1
        fields.append(int(data[start:pos]))
    w, h, maxval = fields
    assert maxval == 255 and data[pos:pos + 1] in (b" ", b"\n", b"\r", b"\t")
    pixels = data[pos + 1:]
    assert len(pixels) >= 3 * w * h
    return w, h, pixels


def unlock_record(text):
    """(id, timestamp) pairs of the game's trophy record: each object after the
    record's own opening brace with plain numbers for "id" and "timestamp"."""
    import re
    pairs = []
    for piece in text.split("{")[2:]:
        found = {}
        for member in ("id", "timestamp"):
            m = re.search(r'"%s"\s*:\s*(\d+)' % member, piece)
            if m:
                found[member] = int(m.group(1))
        if len(found) == 2:
            pairs.append((found["id"], found["timestamp"]))
    return pairs


def fraction(lines):
    """The launcher's completion fraction after each line (elapsed time left out):
    done steps count their weight, running ones weight times their sub-progress."""
    weights = {s[0]: s[2] for s in STAGES}
    steps, order, out = {}, [], []
    for line in lines:
        words = line.split(" ")
        kw, args = words[0], words[1:]
        if kw == "PLAN" and len(args) >= 2 and args[1] and args[1] not in steps:
            steps[args[1]] = ["planned" if args[2:3] == ["run"] else "done", 0.0]
            order.append(args[1])
        elif kw == "PROGRESS" and args and steps.get(args[0], [None])[0] == "planned":
            steps[args[0]][0] = "running"
        elif kw == "SUBPROGRESS" and len(args) >= 2 and args[0] in steps:
            done, _, total = args[1].partition("/")
            if float(total) > 0:
                steps[args[0]][1] = min(max(float(done) / float(total), 0), 1)
        elif kw in ("STEP-DONE", "STEP-SKIP") and args and args[0] in steps:
            steps[args[0]] = ["done", 1.0]
        total = sum(weights.get(s, 1) for s in order)
        got = sum(weights.get(s, 1) * (1 if st == "done" else sub if st == "running" else 0)
                  for s, (st, sub) in steps.items())
        out.append(got / total if total else 0)
    return out
