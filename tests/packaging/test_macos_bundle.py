"""scripts/macos_bundle.py against fake otool, install_name_tool and codesign.

The fakes share one JSON world: every fake Mach-O file holds the magic bytes and
a key, and the world says what the image with that key loads, its install id
and its run paths. install_name_tool writes an edited image under a new key
into the file it edits, so the Homebrew original a copy came from keeps its
own; codesign records what it sealed, and `codesign --verify` fails when a file
changed after signing or nested code was not signed on its own."""
import json
import os
import plistlib
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "macos_bundle.py")
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import macos_bundle as mb  # noqa: E402

THIN = b"\xcf\xfa\xed\xfe\x0c\x00\x00\x01"
FAT = b"\xca\xfe\xba\xbe\x00\x00\x00\x02"
SYSTEM = "/usr/lib/libSystem.B.dylib"
APPKIT = "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit"
LIBCXX = "/usr/lib/libc++.1.dylib"
ICONV = "/usr/lib/libiconv.2.dylib"

FAKE_TOOL = r'''
import json, os, stat, sys

WORLD = os.environ["FAKE_MACHO_WORLD"]
MAIN = "vesperun1-launcher"


def load():
    with open(WORLD) as f:
        return json.load(f)


def save(world):
    with open(WORLD, "w") as f:
        json.dump(world, f, indent=1)


def die(world, message):
    save(world)
    sys.stderr.write(message + "\n")
    sys.exit(1)


def header_and_key(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[:8], data[8:].decode()


def otool(world, flag, path):
    image = world["images"][header_and_key(path)[1]]
    arches = [" (architecture x86_64)", " (architecture arm64)"] if image.get("fat") else [""]
    out = []
    for arch in arches:
        out.append(path + arch + ":")
        if flag == "-L":
            for dep in ([image["id"]] if image["id"] else []) + image["deps"]:
                out.append("\t%s (compatibility version 1.0.0, current version 1.0.0)" % dep)
            continue
        commands = ([("LC_ID_DYLIB", "name", image["id"])] if image["id"] else [])
        commands += [("LC_LOAD_DYLIB", "name", d) for d in image["deps"]]
        commands += [("LC_RPATH", "path", r) for r in image["rpaths"]]
        if image.get("minos"):
            commands += [("LC_BUILD_VERSION", "minos", image["minos"])]
        for n, (cmd, key, value) in enumerate(commands):
            out += ["Load command %d" % n, "          cmd " + cmd, "      cmdsize 56",
                    "         %s %s (offset 24)" % (key, value)]
    print("\n".join(out))


def install_name_tool(world, args):
    path, options = args[-1], args[:-1]
    if not os.stat(path).st_mode & stat.S_IWUSR:
        die(world, "error: can't open file: %s for writing (Permission denied)" % path)
    header, key = header_and_key(path)
    image = json.loads(json.dumps(world["images"][key]))
    i = 0
    while i < len(options):
        option = options[i]
        if option == "-id":
            if image["id"]:
                image["id"] = options[i + 1]
            i += 2
        elif option == "-change":
            old, new = options[i + 1:i + 3]
            image["deps"] = [new if d == old else d for d in image["deps"]]
            i += 3
        elif option == "-add_rpath":
            if options[i + 1] in image["rpaths"]:
                die(world, "error: would duplicate path, file already has LC_RPATH for: " + options[i + 1])
            image["rpaths"].append(options[i + 1])
            i += 2
        elif option == "-delete_rpath":
            if options[i + 1] not in image["rpaths"]:
                die(world, "error: no LC_RPATH load command with path: " + options[i + 1])
            image["rpaths"].remove(options[i + 1])
            i += 2
        else:
            die(world, "error: unknown option " + option)
    new_key = "%s~%d" % (key, len(world["calls"]))
    world["images"][new_key] = image
    with open(path, "wb") as f:
        f.write(header + new_key.encode())


def app_of(path):
    while not path.endswith(".app"):
        path = os.path.dirname(path)
    return path


def machos(app):
    found = {}
    for sub in ("MacOS", "Frameworks"):
        folder = os.path.join(app, "Contents", sub)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                header, key = header_and_key(path)
                if header[:4] in (b"\xcf\xfa\xed\xfe", b"\xca\xfe\xba\xbe"):
                    found[path] = key
    return found


def tree(app):
    return sorted(os.path.relpath(os.path.join(folder, name), app)
                  for folder, dirs, files in os.walk(app) for name in dirs + files)


def codesign(world, args):
    target = args[-1]
    if "--verify" not in args:
        world["trees"].append(tree(app_of(target)))
        world["signed"][target] = machos(target) if target.endswith(".app") else header_and_key(target)[1]
        return
    sealed = world["signed"].get(target)
    if sealed is None:
        die(world, "%s: code object is not signed at all" % target)
    for path, key in machos(target).items():
        if sealed.get(path) != key:
            die(world, "%s: a sealed resource is missing or invalid\nfile modified: %s" % (target, path))
        if os.path.basename(path) != MAIN and world["signed"].get(path) != key:
            die(world, "%s: code object is not signed at all\nIn subcomponent: %s" % (target, path))
    sys.stderr.write("%s: valid on disk\n" % target)


def main():
    tool, args = os.path.basename(sys.argv[0]), sys.argv[1:]
    world = load()
    world["calls"].append([tool] + args)
    for name in (tool, tool + " " + args[0]):
        if name in world["fail"]:
            die(world, world["fail"][name])
    if tool == "otool":
        otool(world, args[0], args[1])
    elif tool == "install_name_tool":
        install_name_tool(world, args)
    else:
        codesign(world, args)
    save(world)


main()
'''


class FakeMac:
    """A temporary folder with fake developer tools first on PATH, a fake
    Homebrew prefix and a fake .app; the world file ties them together."""

    def __init__(self, root):
        self.root = root
        self.brew = os.path.join(root, "homebrew")
        self.app = os.path.join(root, "dist", "Vesperun recomp.app")
        self.contents = os.path.join(self.app, "Contents")
        self.frameworks = os.path.join(self.contents, "Frameworks")
        self.world_file = os.path.join(root, "world.json")
        self.bin = os.path.join(root, "bin")
        os.makedirs(self.bin)
        for tool in ("otool", "install_name_tool", "codesign"):
            path = os.path.join(self.bin, tool)
            with open(path, "w") as f:
                f.write("#!" + sys.executable + " -S\n" + FAKE_TOOL)
            os.chmod(path, 0o755)
        self.save({"images": {}, "calls": [], "fail": {}, "signed": {}, "trees": []})

    def load(self):
        with open(self.world_file) as f:
            return json.load(f)

    def save(self, world):
        with open(self.world_file, "w") as f:
            json.dump(world, f)

    def add(self, path, key, deps=(), install_id=None, rpaths=(), fat=False, mode=0o755):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write((FAT if fat else THIN) + key.encode())
        os.chmod(path, mode)
        world = self.load()
        world["images"][key] = {"deps": list(deps), "id": install_id, "rpaths": list(rpaths), "fat": fat}
        self.save(world)

    def write(self, relative, data=b""):
        path = os.path.join(self.app, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def image(self, path):
        with open(path, "rb") as f:
            return self.load()["images"][f.read()[8:].decode()]

    def calls(self, tool):
        return [call[1:] for call in self.load()["calls"] if call[0] == tool]

    def run(self, *args):
        env = dict(os.environ, FAKE_MACHO_WORLD=self.world_file,
                   PATH=self.bin + os.pathsep + os.environ.get("PATH", ""))
        return subprocess.run([sys.executable, SCRIPT, self.app, *args], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True)


def homebrew_app(mac):
    """The launcher linking libarchive and libsodium from the fake Homebrew the
    way a build on a Mac does, and a helper program reaching libsodium through
    a build run path. In Homebrew: opt/NAME is a symlink into Cellar; libarchive
    is universal and finds lz4 through a run path relative to its Cellar folder;
    lz4's install name is a symlink (liblz4.1.dylib -> liblz4.1.10.0.dylib) and
    it loads xxhash through @loader_path; files are read-only."""
    b = mac.brew
    cellar = os.path.join(b, "Cellar")
    mac.add(f"{cellar}/libsodium/1.0.20/lib/libsodium.26.dylib", "sodium", [SYSTEM],
            f"{b}/opt/libsodium/lib/libsodium.26.dylib", mode=0o444)
    mac.add(f"{cellar}/zstd/1.5.6/lib/libzstd.1.5.6.dylib", "zstd", [SYSTEM],
            f"{b}/opt/zstd/lib/libzstd.1.dylib", mode=0o444)
    mac.add(f"{cellar}/lz4/1.10.0/lib/liblz4.1.10.0.dylib", "lz4",
            ["@loader_path/libxxhash.0.dylib", SYSTEM], "@rpath/liblz4.1.dylib", mode=0o444)
    mac.add(f"{cellar}/lz4/1.10.0/lib/libxxhash.0.dylib", "xxhash", [SYSTEM],
            f"{b}/opt/lz4/lib/libxxhash.0.dylib", mode=0o444)
    mac.add(f"{cellar}/libarchive/3.7.4/lib/libarchive.13.dylib", "archive",
            [f"{b}/opt/zstd/lib/libzstd.1.dylib", "@rpath/liblz4.1.dylib", ICONV, SYSTEM],
            f"{b}/opt/libarchive/lib/libarchive.13.dylib",
            rpaths=["@loader_path/../../../lz4/1.10.0/lib"], fat=True, mode=0o444)
    os.symlink("libzstd.1.5.6.dylib", f"{cellar}/zstd/1.5.6/lib/libzstd.1.dylib")
    os.symlink("liblz4.1.10.0.dylib", f"{cellar}/lz4/1.10.0/lib/liblz4.1.dylib")
    os.makedirs(f"{b}/opt")
    os.makedirs(f"{b}/lib")
    for keg, version in (("libsodium", "1.0.20"), ("zstd", "1.5.6"), ("lz4", "1.10.0"),
                         ("libarchive", "3.7.4")):
        os.symlink(f"../Cellar/{keg}/{version}", f"{b}/opt/{keg}")
    os.symlink("../Cellar/libsodium/1.0.20/lib/libsodium.26.dylib", f"{b}/lib/libsodium.26.dylib")

    macos = os.path.join(mac.contents, "MacOS")
    mac.add(f"{macos}/vesperun1-launcher", "launcher",
            [f"{b}/opt/libarchive/lib/libarchive.13.dylib", f"{b}/opt/libsodium/lib/libsodium.26.dylib",
             APPKIT, LIBCXX, SYSTEM], rpaths=[f"{b}/lib"])
    mac.add(f"{macos}/vesperun1-helper", "helper", ["@rpath/libsodium.26.dylib", SYSTEM],
            rpaths=[f"{b}/lib"])
    mac.write("Contents/Info.plist", plistlib.dumps({"CFBundleExecutable": "vesperun1-launcher"}))
    mac.write("Contents/Resources/port/tools/rebuild.py", b"print('rebuild')\n")


def rpath(name):
    return "@rpath/" + name


class BundleTest(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.mac = FakeMac(folder.name)
        homebrew_app(self.mac)

    def bundle(self, *args):
        done = self.mac.run(*args)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def sign_calls(self):
        return [c for c in self.mac.calls("codesign") if "--verify" not in c]

    def test_copies_the_whole_closure_and_rewrites_every_reference(self):
        originals = {}
        for folder, _, files in os.walk(self.mac.brew):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    originals[os.path.join(folder, name)] = f.read()

        done = self.bundle()

        fw = self.mac.frameworks
        macos = os.path.join(self.mac.contents, "MacOS")
        expected = {  # path: (deps, install id, run paths)
            f"{macos}/vesperun1-launcher": (
                [rpath("libarchive.13.dylib"), rpath("libsodium.26.dylib"), APPKIT, LIBCXX, SYSTEM],
                None, [mb.BUNDLE_RUN_PATH]),
            f"{macos}/vesperun1-helper": ([rpath("libsodium.26.dylib"), SYSTEM], None, [mb.BUNDLE_RUN_PATH]),
            f"{fw}/libarchive.13.dylib": (
                [rpath("libzstd.1.dylib"), rpath("liblz4.1.dylib"), ICONV, SYSTEM],
                rpath("libarchive.13.dylib"), []),
            f"{fw}/liblz4.1.dylib": ([rpath("libxxhash.0.dylib"), SYSTEM], rpath("liblz4.1.dylib"), []),
            f"{fw}/libxxhash.0.dylib": ([SYSTEM], rpath("libxxhash.0.dylib"), []),
            f"{fw}/libzstd.1.dylib": ([SYSTEM], rpath("libzstd.1.dylib"), []),
            f"{fw}/libsodium.26.dylib": ([SYSTEM], rpath("libsodium.26.dylib"), []),
        }
        self.assertEqual(sorted(os.listdir(fw)), sorted(os.path.basename(p) for p in expected if p.startswith(fw)))
        for path, (deps, install_id, rpaths) in expected.items():
            image = self.mac.image(path)
            self.assertEqual((image["deps"], image["id"], image["rpaths"]), (deps, install_id, rpaths), path)

        # one line per library, libsodium once although two programs reach it by two paths
        bundled = [line.split()[1] for line in done.stdout.splitlines() if line.startswith("bundled ")]
        self.assertEqual(sorted(bundled), sorted(os.listdir(fw)))
        # Homebrew's files are read and copied, never edited
        for path, data in originals.items():
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data, path)
        for call in self.mac.calls("install_name_tool"):
            self.assertTrue(call[-1].startswith(self.mac.app + os.sep), call)

    def test_signs_inside_out_and_hardens_only_with_a_real_identity(self):
        entitlements = os.path.join(ROOT, "cmake", "entitlements.plist")
        for identity, hardened in (("-", False), ("Developer ID Application: Example (AB12CD34EF)", True)):
            with self.subTest(identity=identity):
                self.fresh()
                self.bundle("--sign", identity, "--entitlements", entitlements)

                calls = self.sign_calls()
                targets = [c[-1] for c in calls]
                libraries = sorted(os.path.join(self.mac.frameworks, n) for n in os.listdir(self.mac.frameworks))
                self.assertEqual(sorted(targets[:5]), libraries)
                self.assertEqual(targets[5:], [os.path.join(self.mac.contents, "MacOS", "vesperun1-helper"),
                                               self.mac.app])
                for call in calls:
                    self.assertNotIn("--deep", call)
                    self.assertEqual(call[:3], ["--force", "--sign", identity])
                    self.assertEqual("--options" in call and call[call.index("--options") + 1] == "runtime", hardened)
                    self.assertEqual("--timestamp" in call, hardened)
                    self.assertEqual("--entitlements" in call, call[-1] == self.mac.app, call)
                self.assertIn(entitlements, calls[-1])
                self.assertEqual(self.mac.calls("codesign")[-1],
                                 ["--verify", "--strict", "--verbose=2", self.mac.app])

    def test_a_second_run_finds_nothing_left_to_do(self):
        self.bundle()
        edits = len(self.mac.calls("install_name_tool"))
        done = self.bundle()
        self.assertNotIn("bundled", done.stdout)
        self.assertEqual(len(self.mac.calls("install_name_tool")), edits)

    def test_removes_what_a_signed_bundle_must_not_hold_before_signing(self):
        junk = ["Contents/Resources/port/tools/__pycache__/rebuild.cpython-311.pyc",
                "Contents/Resources/port/._rebuild.py", "Contents/.DS_Store", "._Contents", "Icon\r"]
        for relative in junk:
            self.mac.write(relative, b"x")
        self.bundle()
        first_signing = self.mac.load()["trees"][0]
        self.assertIn("Contents/Resources/port/tools/rebuild.py", first_signing)
        for relative in junk + ["Contents/Resources/port/tools/__pycache__"]:
            self.assertNotIn(relative, first_signing)
            self.assertFalse(os.path.lexists(os.path.join(self.mac.app, relative)), relative)

    def test_verify_only_names_each_file_that_loads_from_outside(self):
        b = self.mac.brew
        done = self.mac.run("--verify-only")
        self.assertEqual(done.returncode, 1)
        lines = done.stderr.splitlines()
        for line in (f"Contents/MacOS/vesperun1-launcher loads {b}/opt/libarchive/lib/libarchive.13.dylib",
                     f"Contents/MacOS/vesperun1-launcher loads {b}/opt/libsodium/lib/libsodium.26.dylib",
                     f"Contents/MacOS/vesperun1-launcher searches {b}/lib (LC_RPATH)",
                     "Contents/MacOS/vesperun1-helper loads @rpath/libsodium.26.dylib",
                     f"Contents/MacOS/vesperun1-helper lacks the run path {mb.BUNDLE_RUN_PATH}"):
            self.assertIn(line, lines)
        self.assertNotIn("/usr/lib", done.stderr)
        self.assertNotIn("/System", done.stderr)
        # it only looks
        self.assertEqual(self.mac.calls("install_name_tool") + self.mac.calls("codesign"), [])
        self.assertFalse(os.path.exists(self.mac.frameworks))

        # a bundled library that still loads from Homebrew is the one offender
        self.bundle()
        zstd = os.path.join(self.mac.frameworks, "libzstd.1.dylib")
        world = self.mac.load()
        with open(zstd, "rb") as f:
            world["images"][f.read()[8:].decode()]["deps"].insert(0, f"{b}/opt/xz/lib/liblzma.5.dylib")
        self.mac.save(world)
        done = self.mac.run("--verify-only")
        self.assertEqual(done.returncode, 1)
        offenders = [line for line in done.stderr.splitlines() if line.startswith("Contents/")]
        self.assertEqual(offenders, [f"Contents/Frameworks/libzstd.1.dylib loads {b}/opt/xz/lib/liblzma.5.dylib"])

    def test_a_library_built_for_a_newer_macos_than_the_app_promises_is_an_offender(self):
        # Homebrew's bottles are built for the macOS they were built on.
        self.mac.write("Contents/Info.plist", plistlib.dumps(
            {"CFBundleExecutable": "vesperun1-launcher", "LSMinimumSystemVersion": "11.0"}))
        self.bundle()
        sodium = os.path.join(self.mac.frameworks, "libsodium.26.dylib")
        world = self.mac.load()
        with open(sodium, "rb") as f:
            world["images"][f.read()[8:].decode()]["minos"] = "14.0"
        self.mac.save(world)
        done = self.mac.run("--verify-only")
        self.assertEqual(done.returncode, 1)
        self.assertIn("Contents/Frameworks/libsodium.26.dylib needs macOS 14.0, newer than the "
                      "app's LSMinimumSystemVersion 11.0", done.stderr.splitlines())
        with open(sodium, "rb") as f:
            world["images"][f.read()[8:].decode()]["minos"] = "11.0"
        self.mac.save(world)
        self.assertEqual(self.mac.run("--verify-only").returncode, 0)

    def test_a_failing_tool_stops_the_run_with_its_message(self):
        for tool, message in (("otool", "fatal error: is not an object file"),
                              ("install_name_tool", "error: changes being made would overflow the header"),
                              ("codesign", "errSecInternalComponent"),
                              ("codesign --verify", "a sealed resource is missing or invalid")):
            with self.subTest(tool=tool):
                self.fresh()
                world = self.mac.load()
                world["fail"] = {tool: message}
                self.mac.save(world)
                done = self.mac.run()
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, done.stderr)
                self.assertIn(tool.split()[0], done.stderr)
                calls = self.mac.load()["calls"]
                self.assertTrue(" ".join(calls[-1][:2]).startswith(tool), calls[-1])  # nothing ran after it


class ParseOtoolTest(unittest.TestCase):
    def test_dependencies(self):
        sodium = "/opt/homebrew/opt/libsodium/lib/libsodium.26.dylib"
        cases = [
            ("program", False,
             "/x/Vesperun recomp.app/Contents/MacOS/vesperun1-launcher:\n"
             f"\t{sodium} (compatibility version 28.0.0, current version 28.0.0)\n"
             f"\t{APPKIT} (compatibility version 45.0.0, current version 2487.60.105)\n",
             [sodium, APPKIT]),
            ("a library's first entry is its own id", True,
             f"{sodium}:\n\t{sodium} (compatibility version 28.0.0, current version 28.0.0)\n"
             f"\t{SYSTEM} (compatibility version 1.0.0, current version 1345.100.2)\n",
             [SYSTEM]),
            ("universal, once per architecture; spaces; weak", True,
             "/p/lib a.dylib (architecture x86_64):\n\t/p/lib a.dylib (compatibility version 1.0.0, current version 1.0.0)\n"
             "\t/p/My Libs/libb.dylib (compatibility version 1.0.0, current version 1.0.0, weak)\n"
             "/p/lib a.dylib (architecture arm64):\n\t/p/lib a.dylib (compatibility version 1.0.0, current version 1.0.0)\n"
             "\t/p/My Libs/libb.dylib (compatibility version 1.0.0, current version 1.0.0, weak)\n"
             "\t@rpath/libc.dylib (compatibility version 1.0.0, current version 1.0.0)\n",
             ["/p/My Libs/libb.dylib", "@rpath/libc.dylib"]),
        ]
        for name, has_id, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(mb.parse_dependencies(text, has_id), expected)

    def test_install_id_and_run_paths(self):
        text = """/p/libarchive.13.dylib (architecture arm64):
Load command 3
          cmd LC_ID_DYLIB
      cmdsize 72
         name /opt/homebrew/opt/libarchive/lib/libarchive.13.dylib (offset 24)
   time stamp 1 Thu Jan  1 00:00:01 1970
      current version 21.2.0
compatibility version 21.0.0
Load command 12
          cmd LC_LOAD_DYLIB
      cmdsize 64
         name /opt/homebrew/opt/zstd/lib/libzstd.1.dylib (offset 24)
Load command 18
          cmd LC_RPATH
      cmdsize 40
         path @loader_path/../My Libs (offset 12)
Load command 19
          cmd LC_RPATH
      cmdsize 32
         path /opt/homebrew/lib (offset 12)
/p/libarchive.13.dylib (architecture x86_64):
Load command 18
          cmd LC_RPATH
      cmdsize 40
         path @loader_path/../My Libs (offset 12)
"""
        self.assertEqual(mb.parse_load_commands(text),
                         ("/opt/homebrew/opt/libarchive/lib/libarchive.13.dylib",
                          ["@loader_path/../My Libs", "/opt/homebrew/lib"]))
        self.assertEqual(mb.parse_load_commands("/p/prog:\nLoad command 0\n      cmd LC_SEGMENT_64\n"), (None, []))

    def test_mach_o_magic(self):
        for head, expected in ((b"\xcf\xfa\xed\xfe\x0c\x00\x00\x01", True),
                               (b"\xfe\xed\xfa\xcf\x01\x00\x00\x0c", True),
                               (b"\xca\xfe\xba\xbe\x00\x00\x00\x02", True),
                               (b"\xbe\xba\xfe\xca\x02\x00\x00\x00", True),
                               (b"\xca\xfe\xba\xbe\x00\x00\x00\x34", False),  # a Java class file
                               (b"\x7fELF\x02\x01\x01\x00", False),
                               (b"#!/bin/s", False), (b"", False)):
            self.assertEqual(mb.is_macho_header(head), expected, head)


class ResolveTest(unittest.TestCase):
    APP = "/d/V.app"

    def setUp(self):
        self.layout = mb.Layout(self.APP)

    def test_system_locations(self):
        for path, expected in ((SYSTEM, True), (APPKIT, True), ("/usr/local/lib/libz.dylib", False),
                               ("/usr/libexec/x", False), ("/Systems/x.dylib", False),
                               ("/opt/homebrew/lib/libz.1.dylib", False), ("@rpath/libz.1.dylib", False)):
            self.assertEqual(mb.is_system(path), expected, path)

    def test_references_lead_where_dyld_looks(self):
        files = {"/hb/Cellar/a/1/lib/libb.dylib", "/hb/lib/libc.dylib", "/hb/Cellar/a/1/lib/libd.dylib",
                 "/d/V.app/Contents/Frameworks/libe.dylib"}
        loader_dirs = ["/hb/opt/a/lib", "/hb/Cellar/a/1/lib"]
        macos = self.layout.macos
        run_paths = mb.run_path_dirs(["@loader_path/../../../a/1/lib"], loader_dirs, macos) + ["/hb/lib"]
        for ref, expected in (("@loader_path/libb.dylib", "/hb/Cellar/a/1/lib/libb.dylib"),
                              ("@rpath/libd.dylib", "/hb/Cellar/a/1/lib/libd.dylib"),  # own, from the real folder
                              ("@rpath/libc.dylib", "/hb/lib/libc.dylib"),             # a loader's
                              ("@executable_path/../Frameworks/libe.dylib", "/d/V.app/Contents/Frameworks/libe.dylib"),
                              ("/hb/lib/libc.dylib", "/hb/lib/libc.dylib"),
                              ("@rpath/libmissing.dylib", None)):
            self.assertEqual(mb.resolve(ref, loader_dirs, macos, run_paths, files.__contains__), expected, ref)

    def test_offenders(self):
        layout = self.layout
        prog = os.path.join(layout.macos, "vesperun1-launcher")
        lib = os.path.join(layout.frameworks, "liba.dylib")
        present = {os.path.join(layout.frameworks, n) for n in ("liba.dylib", "libb.dylib")}
        ok_rpaths = (mb.BUNDLE_RUN_PATH,)
        cases = [  # file, deps, install id, run paths, offenders
            (prog, [rpath("liba.dylib"), SYSTEM, APPKIT], None, ok_rpaths, []),
            (prog, ["@executable_path/../Frameworks/libb.dylib"], None, (), []),
            (lib, ["@loader_path/libb.dylib", rpath("libb.dylib")], rpath("liba.dylib"), (), []),
            (prog, [rpath("libgone.dylib")], None, ok_rpaths, ["loads @rpath/libgone.dylib"]),
            (prog, ["@loader_path/libb.dylib"], None, ok_rpaths, ["loads @loader_path/libb.dylib"]),
            (prog, ["/opt/homebrew/lib/libz.1.dylib"], None, ok_rpaths, ["loads /opt/homebrew/lib/libz.1.dylib"]),
            (prog, [rpath("liba.dylib")], None, (), [f"lacks the run path {mb.BUNDLE_RUN_PATH}"]),
            (lib, [], rpath("liba.dylib"), ("/opt/homebrew/lib", "@loader_path/../../..", "@loader_path/../lib"),
             ["searches /opt/homebrew/lib (LC_RPATH)", "searches @loader_path/../../.. (LC_RPATH)"]),
        ]
        for path, deps, install_id, rpaths, expected in cases:
            with self.subTest(deps=deps, rpaths=rpaths):
                image = mb.Image(tuple(deps), tuple(rpaths), install_id)
                offenders = mb.find_offenders(layout, [path], lambda p: image, present.__contains__)
                shown = os.path.relpath(path, layout.app)
                self.assertEqual(offenders, [f"{shown} {e}" for e in expected])


class PlanTest(unittest.TestCase):
    def plan(self, images, files=()):
        layout = mb.Layout("/d/V.app")
        prog = os.path.join(layout.macos, "vesperun1-launcher")
        return mb.plan_bundle(layout, [prog], images.__getitem__, set(files).__contains__)

    def test_a_library_is_found_through_the_run_paths_of_its_loaders(self):
        images = {"/d/V.app/Contents/MacOS/vesperun1-launcher": mb.Image(("/hb/lib/liba.1.dylib",), ("/hb/lib",), None),
                  "/hb/lib/liba.1.dylib": mb.Image((rpath("libb.1.dylib"),), (), "/hb/lib/liba.1.dylib"),
                  "/hb/lib/libb.1.dylib": mb.Image((), (), rpath("libb.1.dylib"))}
        plan = self.plan(images, images)
        self.assertEqual(sorted(c.name for c in plan.copies), ["liba.1.dylib", "libb.1.dylib"])

    def test_refuses_what_it_cannot_bundle(self):
        prog = "/d/V.app/Contents/MacOS/vesperun1-launcher"
        cases = [
            ("missing", {prog: mb.Image((rpath("libgone.1.dylib"),), ("/hb/lib",), None)}, (),
             "libgone.1.dylib"),
            ("two libraries, one name",
             {prog: mb.Image(("/hb/a/libz.1.dylib", "/hb/b/libz.1.dylib"), (), None),
              "/hb/a/libz.1.dylib": mb.Image((), (), "/hb/a/libz.1.dylib"),
              "/hb/b/libz.1.dylib": mb.Image((), (), "/hb/b/libz.1.dylib")},
             ("/hb/a/libz.1.dylib", "/hb/b/libz.1.dylib"), "/hb/b/libz.1.dylib"),
        ]
        for name, images, files, named in cases:
            with self.subTest(name):
                with self.assertRaises(mb.BundleError) as caught:
                    self.plan(images, files)
                self.assertIn(named, str(caught.exception))


class EntitlementsTest(unittest.TestCase):
    def test_apple_events_and_nothing_that_weakens_the_hardened_runtime(self):
        with open(os.path.join(ROOT, "cmake", "entitlements.plist"), "rb") as f:
            entitlements = plistlib.load(f)
        self.assertIs(entitlements.get("com.apple.security.automation.apple-events"), True)
        for weakening in ("com.apple.security.cs.allow-jit",
                          "com.apple.security.cs.allow-unsigned-executable-memory",
                          "com.apple.security.cs.disable-library-validation",
                          "com.apple.security.cs.disable-executable-page-protection",
                          "com.apple.security.cs.allow-dyld-environment-variables",
                          "com.apple.security.get-task-allow"):
            self.assertNotIn(weakening, entitlements)


if __name__ == "__main__":
    unittest.main()
