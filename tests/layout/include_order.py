#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it in the layering.

The order runs from the top (the shells) to the bottom (the common helpers); a
folder may include itself and any folder after it in the list, never one
before it. The same order is written in the README.
"""
import pathlib
import re
import sys

ORDER = [
    "shell",
    "lib",
    "session",
    "prepare",
    "report",
    "update",
    "steam",
    "desktop",
    "saves",
    "content",
    "settings",
    "formats",
    "platform",
    "app",
]

INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s*"([^/"]+)/')


def violations(src: pathlib.Path):
    rank = {name: i for i, name in enumerate(ORDER)}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".mm"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in rank:
            yield f"{path}: folder '{folder}' is not in the layering"
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in rank:
                continue
            target = match.group(1)
            if rank[target] < rank[folder]:
                yield f"{path}:{number}: {folder}/ includes {target}/, which is above it"


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = list(violations(src))
    for message in found:
        print(message)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
