#!/usr/bin/env python3
"""Makes the packaged .app stand on its own, then signs and checks it.

    python3 scripts/macos_bundle.py APP [--sign IDENTITY] [--entitlements FILE] [--verify-only]

The program links the libraries it takes from Homebrew (libarchive, libsodium,
libspng, libdeflate and what they load in turn) by their paths under
/opt/homebrew. This copies each of them into Contents/Frameworks, points every
reference at the copy through @rpath, gives the programs in Contents/MacOS the
run path @executable_path/../Frameworks, removes what a signed bundle must not
hold, signs inside-out (the libraries, then the app; never --deep) and checks
that nothing loads from outside macOS or the bundle.

IDENTITY defaults to "-" (ad hoc). Any other identity, such as a Developer ID
Application one, also turns on the hardened runtime and a secure timestamp,
which notarisation requires; the entitlements go on the app's signature.

otool, install_name_tool and codesign are looked up on PATH. Runs on the
Python 3.9 that Xcode's Command Line Tools bring, standard library only.
"""
from __future__ import annotations

import argparse
import collections
import functools
import os
import plistlib
import shlex
import shutil
import stat
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Callable, Dict, Iterable, List, NamedTuple, Optional, Sequence, Tuple

# Code that macOS itself provides; everything else must be inside the bundle.
SYSTEM_PREFIXES = ("/usr/lib/", "/System/")
BUNDLE_RUN_PATH = "@executable_path/../Frameworks"
DEFAULT_PROGRAM = "vesperun1-launcher"
AD_HOC = "-"


class BundleError(Exception):
    """A failure to report to the person packaging, in one message."""


class Image(NamedTuple):
    """What the load commands of one Mach-O file say."""
    deps: Tuple[str, ...]            # the libraries it loads, as written
    rpaths: Tuple[str, ...]          # its LC_RPATH entries, as written
    install_id: Optional[str]        # LC_ID_DYLIB; None for a program
    minos: Optional[str] = None      # the oldest macOS it was built for (LC_BUILD_VERSION)


class Layout:
    """The folders of one .app."""

    def __init__(self, app: str):
        self.app = os.path.abspath(app)
        self.contents = os.path.join(self.app, "Contents")
        self.macos = os.path.join(self.contents, "MacOS")
        self.frameworks = os.path.join(self.contents, "Frameworks")


# --- reading Mach-O files ----------------------------------------------------

def is_macho_header(head: bytes) -> bool:
    """True for the first 8 bytes of a thin 64-bit Mach-O or a universal file."""
    magic = head[:4]
    if magic in (b"\xfe\xed\xfa\xcf", b"\xcf\xfa\xed\xfe"):
        return True
    if magic in (b"\xca\xfe\xba\xbe", b"\xbe\xba\xfe\xca"):
        # Java class files share 0xcafebabe; there the next word is a class
        # file version (45 or more), here the count of architectures.
        order = "big" if magic == b"\xca\xfe\xba\xbe" else "little"
        return len(head) >= 8 and int.from_bytes(head[4:8], order) < 45
    return False


def is_macho(path: str) -> bool:
    with open(path, "rb") as f:
        return is_macho_header(f.read(8))


def parse_dependencies(text: str, has_id: bool) -> List[str]:
    """The libraries in `otool -L` output.

    Each architecture of a universal file has its own section, headed by an
    unindented line naming the file; for a library the first entry of a section
    is its own install id, not something it loads."""
    deps: List[str] = []
    first_in_section = False
    for line in text.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            first_in_section = True
            continue
        entry = line.strip()
        cut = entry.rfind(" (compatibility version")
        if cut >= 0:
            entry = entry[:cut]
        skip = first_in_section and has_id
        first_in_section = False
        if not skip and entry not in deps:
            deps.append(entry)
    return deps


def parse_load_commands(text: str) -> Tuple[Optional[str], List[str]]:
    """The install id and the LC_RPATH entries in `otool -l` output."""
    install_id, rpaths, _ = parse_load_commands_and_minos(text)
    return install_id, rpaths


def parse_load_commands_and_minos(text: str) -> Tuple[Optional[str], List[str], Optional[str]]:
    """The install id, the LC_RPATH entries and the highest minimum macOS
    (LC_BUILD_VERSION's minos, or the older LC_VERSION_MIN_MACOSX's version)
    of every architecture in `otool -l` output."""
    install_id: Optional[str] = None
    rpaths: List[str] = []
    minos: Optional[str] = None
    command = None
    for line in text.splitlines():
        fields = line.split(None, 1)
        if len(fields) != 2:
            continue
        key, value = fields[0], fields[1].strip()
        if key == "cmd":
            command = value
            continue
        value = value.rsplit(" (offset ", 1)[0]
        if command == "LC_ID_DYLIB" and key == "name" and install_id is None:
            install_id = value
        elif command == "LC_RPATH" and key == "path" and value not in rpaths:
            rpaths.append(value)
        elif ((command == "LC_BUILD_VERSION" and key == "minos")
              or (command == "LC_VERSION_MIN_MACOSX" and key == "version")):
            if minos is None or version_key(value) > version_key(minos):
                minos = value
    return install_id, rpaths, minos


def version_key(text: str) -> Tuple[int, ...]:
    """"11.0" -> (11, 0); what is not a number counts as 0."""
    return tuple(int(p) if p.isdigit() else 0 for p in text.strip().split("."))


def run_tool(args: Sequence[str]) -> str:
    """Runs one of the developer tools; its output, or a BundleError with its stderr."""
    try:
        done = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True)
    except OSError as error:
        raise BundleError(f"cannot run {args[0]}: {error.strerror}") from None
    if done.returncode != 0:
        raise BundleError(f"{shlex.join(args)} failed (exit {done.returncode}):\n"
                          f"{done.stderr.strip()}")
    return done.stdout


def read_image(path: str) -> Image:
    install_id, rpaths, minos = parse_load_commands_and_minos(run_tool(["otool", "-l", path]))
    deps = parse_dependencies(run_tool(["otool", "-L", path]), install_id is not None)
    return Image(tuple(deps), tuple(rpaths), install_id, minos)


def image_reader() -> Callable[[str], Image]:
    """read_image remembering what it read; a new one after files change."""
    return functools.lru_cache(maxsize=None)(read_image)


# --- what is system, what is bundled, where a reference leads ---------------

def is_system(path: str) -> bool:
    return path.startswith(SYSTEM_PREFIXES)


def is_inside(path: str, folder: str) -> bool:
    return os.path.normpath(path).startswith(folder + os.sep)


def expand(path: str, loader_dir: str, executable_dir: str) -> str:
    """`path` with a leading @loader_path or @executable_path replaced."""
    for token, base in (("@loader_path", loader_dir), ("@executable_path", executable_dir)):
        if path == token or path.startswith(token + "/"):
            return os.path.normpath(base + path[len(token):])
    return path


def run_path_dirs(rpaths: Iterable[str], loader_dirs: Sequence[str],
                  executable_dir: str) -> List[str]:
    """An image's LC_RPATH entries as folders, for each folder it can be seen in."""
    dirs: List[str] = []
    for rpath in rpaths:
        for loader_dir in loader_dirs:
            place = expand(rpath, loader_dir, executable_dir)
            if place not in dirs:
                dirs.append(place)
    return dirs


def resolve(ref: str, loader_dirs: Sequence[str], executable_dir: str,
            run_paths: Sequence[str], exists: Callable[[str], bool] = os.path.isfile
            ) -> Optional[str]:
    """The file a reference leads to, looked for the way dyld does, or None.

    @rpath/ tries each run path in order: the image's own LC_RPATH entries and
    then those of the images that led to it (dyld(1)). @loader_path is the
    folder of the image holding the reference: for a Homebrew library both the
    folder it was reached through (opt/NAME/lib, lib/) and the one it really
    lives in (Cellar/NAME/VERSION/lib) are tried."""
    if ref.startswith("@rpath/"):
        places = [os.path.normpath(os.path.join(d, ref[len("@rpath/"):])) for d in run_paths]
    else:
        places = [expand(ref, d, executable_dir) for d in loader_dirs]
    return next((p for p in places if exists(p)), None)


def loader_dirs_of(path: str) -> List[str]:
    dirs = [os.path.dirname(path), os.path.dirname(os.path.realpath(path))]
    return dirs[:1] if dirs[0] == dirs[1] else dirs


def escapes_bundle(rpath: str, path: str, layout: Layout) -> bool:
    """True when a run path of the bundled file `path` points outside the bundle.

    Absolute ones (build folders, /opt/homebrew/lib) and relative ones that climb
    out (Homebrew's @loader_path/../../../lz4/1.10.0/lib) would let dyld pick a
    library of that name from outside before the bundled copy."""
    if is_system(rpath):
        return False
    place = expand(rpath, os.path.dirname(path), layout.macos)
    return not (place == layout.contents or is_inside(place, layout.contents))


def reaches_frameworks(image: Image, layout: Layout) -> bool:
    """True when a program's run paths include Contents/Frameworks."""
    return any(expand(r, layout.macos, layout.macos) == layout.frameworks for r in image.rpaths)


# --- planning ----------------------------------------------------------------

class Copy(NamedTuple):
    source: str    # the real file, symlinks resolved
    name: str      # its name in Contents/Frameworks


@dataclass
class Edit:
    """The install_name_tool options for one file of the bundle."""
    install_id: Optional[str] = None
    changes: List[Tuple[str, str]] = field(default_factory=list)
    delete_rpaths: List[str] = field(default_factory=list)
    add_rpaths: List[str] = field(default_factory=list)

    def args(self) -> List[str]:
        args: List[str] = []
        if self.install_id:
            args += ["-id", self.install_id]
        for old, new in self.changes:
            args += ["-change", old, new]
        for rpath in self.delete_rpaths:
            args += ["-delete_rpath", rpath]
        for rpath in self.add_rpaths:
            args += ["-add_rpath", rpath]
        return args


class Plan(NamedTuple):
    copies: List[Copy]
    edits: Dict[str, Edit]   # by the file's path in the bundle, once copied


def is_program(path: str, image: Image, layout: Layout) -> bool:
    return image.install_id is None and os.path.dirname(path) == layout.macos


def plan_own_commands(path: str, image: Image, layout: Layout) -> Edit:
    """The id and run paths one bundled file should have.

    Only the programs get the run path into Frameworks. The libraries there
    find each other through it too: dyld searches the run paths of every image
    in the chain that led to a load (dyld(1)), and each library in Frameworks
    is loaded by a program of this bundle, nothing dlopens them. So the copies
    keep the load commands they came with, which spares adding one to a
    third-party file that may lack the header room for it."""
    edit = Edit()
    if image.install_id is not None and os.path.dirname(path) == layout.frameworks:
        wanted = "@rpath/" + os.path.basename(path)
        if image.install_id != wanted:
            edit.install_id = wanted
    edit.delete_rpaths = [r for r in image.rpaths if escapes_bundle(r, path, layout)]
    if is_program(path, image, layout) and not reaches_frameworks(image, layout):
        edit.add_rpaths = [BUNDLE_RUN_PATH]
    return edit


def copy_name(found: str, image: Image) -> str:
    """A copy is named after the library's install name (libzstd.1.dylib), not
    after the file the symlinks end at (libzstd.1.5.6.dylib)."""
    return os.path.basename(image.install_id or found)


def plan_bundle(layout: Layout, roots: Sequence[str], inspect: Callable[[str], Image],
                exists: Callable[[str], bool] = os.path.isfile) -> Plan:
    """What to copy into Frameworks and how to edit each file, following the
    references from `roots` (the Mach-O files already in the bundle) through the
    copies' own references until only system libraries are left."""
    copies: Dict[str, Copy] = {}                       # by real source path
    owners = {os.path.basename(r): r for r in roots if os.path.dirname(r) == layout.frameworks}
    edits: Dict[str, Edit] = {}
    # (path in the bundle, file to read it from, run paths inherited from its loaders).
    # What is in Frameworks already is loaded by the programs, whose run path
    # leads there.
    queue = collections.deque(
        (root, root, (layout.frameworks,) if os.path.dirname(root) == layout.frameworks else ())
        for root in roots)

    def exists_or_planned(path: str) -> bool:
        return (os.path.dirname(path) == layout.frameworks
                and os.path.basename(path) in owners) or exists(path)

    while queue:
        target, origin, inherited = queue.popleft()
        image = inspect(origin)
        loader_dirs = loader_dirs_of(origin)
        run_paths = run_path_dirs(image.rpaths, loader_dirs, layout.macos) + list(inherited)
        edit = edits[target] = plan_own_commands(target, image, layout)
        for ref in image.deps:
            if is_system(ref):
                continue
            found = resolve(ref, loader_dirs, layout.macos, run_paths, exists_or_planned)
            if found is None:
                raise BundleError(f"{origin} loads {ref}, which is nowhere to be found")
            if os.path.dirname(found) == layout.frameworks:
                name = os.path.basename(found)
            elif is_inside(found, layout.contents):
                continue   # elsewhere in the bundle: the check after signing names it
            else:
                name, new = plan_copy(found, inspect, copies, owners)
                if new:
                    queue.append((os.path.join(layout.frameworks, name), found, tuple(run_paths)))
            if ref != "@rpath/" + name:
                edit.changes.append((ref, "@rpath/" + name))
    return Plan(list(copies.values()), edits)


def plan_copy(found: str, inspect: Callable[[str], Image], copies: Dict[str, Copy],
              owners: Dict[str, str]) -> Tuple[str, bool]:
    """The name in Frameworks of the library at `found`, and whether it is new."""
    real = os.path.realpath(found)
    if real in copies:
        return copies[real].name, False
    if ".framework/" in real:
        raise BundleError(f"{found} is inside a framework; only plain libraries are bundled")
    name = copy_name(found, inspect(found))
    if owners.get(name, real) != real:
        raise BundleError(f"{found} would be Contents/Frameworks/{name}, "
                          f"which is already {owners[name]}")
    owners[name] = real
    copies[real] = Copy(real, name)
    return name, True


# --- doing it ------------------------------------------------------------------

def find_machos(layout: Layout) -> List[str]:
    """The Mach-O files directly in Contents/MacOS and Contents/Frameworks."""
    found = []
    for folder in (layout.macos, layout.frameworks):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path) and is_macho(path):
                found.append(path)
    return found


def copy_libraries(plan: Plan, layout: Layout) -> None:
    if plan.copies:
        os.makedirs(layout.frameworks, exist_ok=True)
    for copy in plan.copies:
        dest = os.path.join(layout.frameworks, copy.name)
        shutil.copy(copy.source, dest)
        # Homebrew's files are read-only and install_name_tool edits in place.
        os.chmod(dest, os.stat(dest).st_mode | stat.S_IWUSR)
        print(f"bundled {copy.name} ({copy.source})")


def edit_load_commands(plan: Plan) -> None:
    for path, edit in plan.edits.items():
        args = edit.args()
        if args:
            run_tool(["install_name_tool", *args, path])


def remove_detritus(app: str) -> None:
    """Removes what a signed bundle must not hold: Python's caches, Finder's
    .DS_Store and AppleDouble ._ files, and a custom-icon file at the top."""
    icon = os.path.join(app, "Icon\r")
    if os.path.lexists(icon):
        os.remove(icon)
    for folder, dirs, files in os.walk(app):
        if "__pycache__" in dirs:
            dirs.remove("__pycache__")
            shutil.rmtree(os.path.join(folder, "__pycache__"))
        for name in files:
            if name == ".DS_Store" or name.startswith("._"):
                os.remove(os.path.join(folder, name))


def main_program(layout: Layout) -> str:
    """Contents/MacOS/ the CFBundleExecutable of Info.plist."""
    try:
        with open(os.path.join(layout.contents, "Info.plist"), "rb") as f:
            name = plistlib.load(f).get("CFBundleExecutable")
    except FileNotFoundError:
        name = None
    return os.path.join(layout.macos, name or DEFAULT_PROGRAM)


def signing_order(layout: Layout, machos: Sequence[str]) -> List[str]:
    """Inside-out: the libraries, other programs in Contents/MacOS, then the app,
    whose signature covers the main program and seals the nested code."""
    main = main_program(layout)
    libraries = [p for p in machos if os.path.dirname(p) == layout.frameworks]
    helpers = [p for p in machos if os.path.dirname(p) == layout.macos and p != main]
    return libraries + helpers + [layout.app]


def codesign_args(target: str, identity: str, entitlements: Optional[str],
                  is_app: bool) -> List[str]:
    args = ["codesign", "--force", "--sign", identity]
    if identity != AD_HOC:
        args += ["--options", "runtime", "--timestamp"]
    if is_app and entitlements:
        args += ["--entitlements", entitlements]
    return args + [target]


def sign(layout: Layout, identity: str, entitlements: Optional[str]) -> None:
    for target in signing_order(layout, find_machos(layout)):
        run_tool(codesign_args(target, identity, entitlements, target == layout.app))


def loads_from_frameworks(ref: str, path: str, layout: Layout,
                          exists: Callable[[str], bool]) -> bool:
    """True when a reference of the bundled file `path` names a file directly in
    Contents/Frameworks that is there."""
    if ref.startswith("@rpath/"):
        target = os.path.join(layout.frameworks, ref[len("@rpath/"):])
    elif ref.startswith(("@loader_path/", "@executable_path/")):
        target = expand(ref, os.path.dirname(path), layout.macos)
    else:
        return False
    target = os.path.normpath(target)
    return os.path.dirname(target) == layout.frameworks and exists(target)


def minimum_system(layout: Layout) -> Optional[str]:
    """LSMinimumSystemVersion of the app's Info.plist."""
    try:
        with open(os.path.join(layout.contents, "Info.plist"), "rb") as f:
            value = plistlib.load(f).get("LSMinimumSystemVersion")
    except FileNotFoundError:
        return None
    return value if isinstance(value, str) else None


def find_offenders(layout: Layout, machos: Sequence[str], inspect: Callable[[str], Image],
                   exists: Callable[[str], bool] = os.path.isfile) -> List[str]:
    """One line for each thing that would make the bundle load code from
    outside macOS and itself, or code that needs a newer macOS than the app
    says it runs on (Homebrew's bottles are built for the macOS they were
    built on, so a copied library can refuse to load on an older one)."""
    offenders = []
    oldest = minimum_system(layout)
    for path in machos:
        image = inspect(path)
        shown = os.path.relpath(path, layout.app)
        if oldest and image.minos and version_key(image.minos) > version_key(oldest):
            offenders.append(f"{shown} needs macOS {image.minos}, newer than the app's "
                             f"LSMinimumSystemVersion {oldest}")
        offenders += [f"{shown} loads {ref}" for ref in image.deps
                      if not is_system(ref) and not loads_from_frameworks(ref, path, layout, exists)]
        offenders += [f"{shown} searches {rpath} (LC_RPATH)" for rpath in image.rpaths
                      if escapes_bundle(rpath, path, layout)]
        uses_rpath = any(ref.startswith("@rpath/") for ref in image.deps)
        if is_program(path, image, layout) and uses_rpath and not reaches_frameworks(image, layout):
            offenders.append(f"{shown} lacks the run path {BUNDLE_RUN_PATH}")
    return offenders


def bundle(layout: Layout, identity: str, entitlements: Optional[str]) -> None:
    if entitlements and not os.path.isfile(entitlements):
        raise BundleError(f"no entitlements file {entitlements}")
    plan = plan_bundle(layout, find_machos(layout), image_reader())
    copy_libraries(plan, layout)
    edit_load_commands(plan)
    remove_detritus(layout.app)
    sign(layout, identity, entitlements)


def verify(layout: Layout) -> None:
    offenders = find_offenders(layout, find_machos(layout), image_reader())
    if offenders:
        raise BundleError("the bundle loads code from outside itself and macOS, or code "
                          "for a newer macOS than it promises:\n" + "\n".join(offenders))
    run_tool(["codesign", "--verify", "--strict", "--verbose=2", layout.app])
    print(f"verified {layout.app}")


def parse_args(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        description="Bundles the non-system libraries of a .app, signs it and checks it.")
    parser.add_argument("app", help="the .app folder")
    parser.add_argument("--sign", default=AD_HOC, metavar="IDENTITY",
                        help='codesign identity; "-" (the default) signs ad hoc')
    parser.add_argument("--entitlements", metavar="FILE", help="entitlements of the app")
    parser.add_argument("--verify-only", action="store_true",
                        help="only check the dependencies and the signature")
    return parser.parse_args(argv)


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = parse_args(argv)
    layout = Layout(args.app)
    try:
        if not os.path.isdir(layout.contents):
            raise BundleError(f"{args.app} is not an application bundle (no Contents folder)")
        if not args.verify_only:
            bundle(layout, args.sign, args.entitlements)
        verify(layout)
    except BundleError as error:
        print(f"macos_bundle: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
