#!/usr/bin/env python3
"""Fails when portable code uses what only Linux has in a way a compiler here
cannot notice: headers that macOS lacks, the /proc and /sys file systems, and
"#ifdef __linux__" branches (Linux-only code belongs in a file the build picks
per host), and the folders where Linux keeps a user's data. Names that only glibc declares are caught by the libc++ build,
which compiles every portable source with tests/portable/poison.h.

Linux-only files: src/platform/linux, the Linux window's own folders
(shell/gtk, shell/loader), tests named *_linux_tests.cpp, and the crash
children and their interposer. A linux/ or macos/ folder anywhere else is
refused: host code belongs behind src/platform.

    linux_only.py ROOT...   (each ROOT a folder of sources, e.g. src tests)
"""
import pathlib
import re
import sys

# Relative to the root checked (src or tests).
LINUX_ONLY_FILE = re.compile(
    r"^(platform/linux|shell/gtk|shell/loader|crash_points|[a-z_]+_crash)/|_linux_tests\.cpp$")

# What differs between hosts lives in src/platform/linux and src/platform/macos
# (the macOS window in src/shell/macos); a host folder anywhere else is
# portable code in disguise.
HOST_FOLDER = re.compile(r"(^|/)(linux|macos)/")
HOST_FOLDERS_ALLOWED = re.compile(r"^(platform|shell)/(linux|macos)/|^shell/gtk/")

# Headers that exist only with glibc or Linux.
LINUX_HEADERS = re.compile(
    r"^\s*#\s*include\s*<("
    r"sys/(sysmacros|prctl|epoll|inotify|eventfd|signalfd|timerfd|sendfile|vfs|statfs|sysinfo"
    r"|fsuid|personality|auxv|fanotify|xattr)\.h"
    r"|linux/[^>]+|asm/[^>]+|bits/[^>]+|gnu/[^>]+"
    r"|mntent\.h|malloc\.h|features\.h|endian\.h|byteswap\.h|link\.h|elf\.h|error\.h"
    r"|argp\.h|execinfo\.h|shadow\.h|pty\.h|utmpx\.h)>")

# The proc and sys file systems, in a string.
LINUX_PATHS = re.compile(r'"[^"\n]*(/proc/|/sys/(class|fs|kernel|devices)/)')

# Where Linux keeps a user's data; portable code asks platform/folders
# (app_data_dir_in, rpcs3_dir_in), which knows each host's place.
LINUX_FOLDERS = re.compile(r'"[^"\n]*(\.local/share|\.config/rpcs3)')

LINUX_BRANCH = re.compile(r"^\s*#\s*(ifdef|ifndef|if|elif)\b.*\b(__linux__|__gnu_linux__|__GLIBC__)\b")

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".mm", ".c"}


def portable_sources(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if LINUX_ONLY_FILE.search(relative) or "/fixture/" in "/" + relative:
            continue
        yield path


def misplaced_host_code(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        if "/fixture/" in "/" + relative or "macos_check/" in relative:
            continue
        if HOST_FOLDER.search(relative) and not HOST_FOLDERS_ALLOWED.search(relative):
            yield f"{path}: host code outside src/platform; put it in platform/linux or platform/macos"


def problems(root: pathlib.Path):
    yield from misplaced_host_code(root)
    for path in portable_sources(root):
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if line.lstrip().startswith("//"):
                continue
            where = f"{path}:{number}"
            if LINUX_HEADERS.match(line):
                yield f"{where}: includes a header only Linux has: {line.strip()}"
            if LINUX_PATHS.search(line):
                yield f"{where}: reads /proc or /sys, which only Linux has"
            if LINUX_FOLDERS.search(line):
                yield f"{where}: names a Linux folder of the user's data; ask platform/folders"
            if LINUX_BRANCH.match(line):
                yield f"{where}: a Linux branch in portable code; put it in src/platform/linux"


def main() -> int:
    roots = [pathlib.Path(a) for a in sys.argv[1:]] or [pathlib.Path("src")]
    found = [p for root in roots for p in problems(root)]
    for message in found:
        print(message)
    if not found:
        print(f"portable code: nothing only Linux has in {', '.join(map(str, roots))}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
