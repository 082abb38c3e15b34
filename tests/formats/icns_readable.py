#!/usr/bin/env python3
"""The app's icon file as other programs read it.

Usage: icns_readable.py FILE.icns

libicns's icns2png (Debian's icnsutils) lists every element of the file and
must find the app icon set (SIDES), each type once and nothing else, with the
file's own length. It decodes only the PNG types it knows (ic08, ic09 and ic10 in 0.8.1;
it reports "Unable to parse icon type" for the others); those it must extract
at their sizes. Every element's PNG, whatever its type, must also decode with
netpbm's pngtopam (libpng) at the size its type holds.

Prints each fault found and exits 1 when there is any.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

# The app icon's types (iconutil's set, 16 to 512 points at 1x and 2x; no
# icp6) and the side of the square PNG each holds.
SIDES = {
    "icp4": 16, "icp5": 32, "ic07": 128, "ic08": 256, "ic09": 512, "ic10": 1024,
    "ic11": 32, "ic12": 64, "ic13": 256, "ic14": 512,
}


def listed(path, faults):
    """icns2png -l: each element's type and data length, in file order."""
    run = subprocess.run(["icns2png", "-l", path], capture_output=True, text=True)
    if run.returncode != 0:
        faults.append(f"icns2png -l failed: {run.stderr.strip()}")
        return []
    family = re.search(r"Icon family size is (\d+) bytes", run.stdout)
    if not family or int(family.group(1)) != os.path.getsize(path):
        faults.append(f"icns2png reads another family size than the file's {os.path.getsize(path)}")
    # "  'ic08' 256x256 32-bit icon (262144 bytes compressed to 10310)" or
    # "  'icp4' 0x0 0-bit (455 bytes)": the last number is the element's data.
    line = r"^\s*'(.{4})' .*\((?:\d+ bytes compressed to )?(\d+)(?: bytes)?\)$"
    return [(kind, int(n)) for kind, n in re.findall(line, run.stdout, re.M)]


def extracted_sides(path, faults):
    """icns2png -x: the side of each PNG it writes, by the type it says it saved."""
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["icns2png", "-x", "-o", out, path], capture_output=True, text=True)
        # On a failure it still saves what it could read.
        if run.returncode != 0:
            faults.append(f"icns2png -x failed: {run.stderr.strip()}")
        sides = {}
        for kind, name in re.findall(r"Saved '(.{4})' element to (\S+)\.$", run.stdout, re.M):
            sides[kind] = png_side(os.path.join(out, os.path.basename(name)), kind, faults)
        return sides


def png_side(path, label, faults):
    """The side of a square PNG as pngtopam decodes it; None when it is not one."""
    run = subprocess.run(["pngtopam", path], capture_output=True)
    header = re.match(rb"P[56]\s+(\d+)\s+(\d+)\s", run.stdout)
    if run.returncode != 0 or not header:
        faults.append(f"{label}: pngtopam cannot read its PNG: {run.stderr.decode().strip()}")
        return None
    width, height = int(header.group(1)), int(header.group(2))
    if width != height:
        faults.append(f"{label}: the PNG is {width}x{height}")
        return None
    return width


def elements(path):
    """The file's elements as (type, data), read by the length fields."""
    with open(path, "rb") as f:
        data = f.read()
    out, pos = [], 8
    while pos + 8 <= len(data):
        kind, length = struct.unpack(">4sI", data[pos:pos + 8])
        if length < 8:
            break
        out.append((kind.decode("latin-1"), data[pos + 8:pos + length]))
        pos += length
    return out


def main(path):
    faults = []
    found = listed(path, faults)
    kinds = [kind for kind, _ in found]
    missing = [kind for kind in SIDES if kind not in kinds]
    if missing:
        faults.append("icns2png lists no " + ", ".join(missing))
    faults += [f"icns2png lists {kind} {kinds.count(kind)} times"
               for kind in SIDES if kinds.count(kind) > 1]
    faults += [f"icns2png lists {kind}, which is not in the set" for kind in kinds if kind not in SIDES]

    sides = extracted_sides(path, faults)
    for kind in ("ic08", "ic09", "ic10"):
        if kind in kinds and kind not in sides:
            faults.append(f"icns2png extracts no {kind}")
    faults += [f"icns2png extracts {kind} at {side}, not {SIDES[kind]}"
               for kind, side in sides.items() if side is not None and side != SIDES.get(kind)]

    # What icns2png cannot decode: the PNG of every element it listed, at the
    # length it listed.
    with tempfile.TemporaryDirectory() as out:
        for (kind, data), (listed_kind, listed_length) in zip(elements(path), found):
            if (kind, len(data)) != (listed_kind, listed_length):
                faults.append(f"{kind}: {len(data)} bytes of data, icns2png lists "
                              f"{listed_kind} with {listed_length}")
                continue
            if kind not in SIDES:
                continue
            png = os.path.join(out, kind + ".png")
            with open(png, "wb") as f:
                f.write(data)
            side = png_side(png, kind, faults)
            if side is not None and side != SIDES[kind]:
                faults.append(f"{kind} holds a {side}x{side} PNG, not {SIDES[kind]}x{SIDES[kind]}")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
