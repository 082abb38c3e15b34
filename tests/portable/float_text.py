#!/usr/bin/env python3
"""Fails when an object file calls libc++'s floating-point std::to_chars or
std::from_chars. The system libc++ of macOS has them only from macOS 13.3
(to_chars) or not at all (from_chars), while the launcher runs from macOS
11.0: every number the launcher writes or reads goes through
formats/decimal (shortest_decimal) and app/text (parse_decimal) instead. Run on the objects of the libc++
check build, where these calls are references into libc++'s library.

    float_text.py OBJECT_OR_FOLDER...
"""
import pathlib
import re
import subprocess
import sys

FLOATING = r"(float|double|long double)"
CALL = re.compile(
    r"std::__1::(to_chars\(char\*, char\*, " + FLOATING +
    r"|from_chars\(char const\*, char const\*, " + FLOATING + r"&)")


def objects(paths):
    for p in map(pathlib.Path, paths):
        if p.is_dir():
            yield from sorted(p.rglob("*.o"))
        else:
            yield p


def calls(obj):
    listed = subprocess.run(["nm", "-C", "--undefined-only", str(obj)],
                            capture_output=True, text=True, check=True).stdout
    return sorted({m.group(0) for m in CALL.finditer(listed)})


def main():
    found = 0
    checked = 0
    for obj in objects(sys.argv[1:]):
        checked += 1
        for call in calls(obj):
            print(f"{obj}: calls {call}...) (not in macOS 11's libc++; use formats/decimal)")
            found += 1
    if checked == 0:
        print("float_text: no object files found")
        return 1
    if not found:
        print(f"float_text: {checked} objects, no floating-point to_chars/from_chars")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
