import json
import os
import subprocess
import sys
import unittest

from standin_support import TRIAGE, temp_dir

CATEGORIES = {"crash", "stall", "shader", "texture", "spu", "unimplemented", "syscall", "fs", "audio", "draw",
              "perf", "other"}

LOG = [
    "[boot] Vesperun1Recomp (stand-in) pid 42",
    "[env] PS3_VERBOSE=1",
    '[lv2] sys_fs_open("/dev_hdd0/game/NPQR47213/USRDIR/patch.psarc"): CELL_ENOENT (expected: no patch installed)',
    "[rsx] warning: texture format 0x9f has no native match, converting to RGBA8",
    "[fps] 59.9 fps, frame 60",
    "[render] captured frame 61 to /tmp/r/frame.ppm",
    "[rsx] warning: texture format 0xa3 has no native match, converting to RGBA8",
    "[fps] 22.5 fps, frame 120",
    "[spu] error: SPU thread 3 failed to start",
    "[hle] unimplemented: cellSysutilAvc2LoadChat (returning CELL_OK)",
]


def run_triage(folder, *extra):
    return subprocess.run([sys.executable, "-I", TRIAGE, folder, *extra], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=60)


class TriageTest(unittest.TestCase):
    def make_report(self, lines, events):
        folder = temp_dir("report")
        data = "".join(line + "\n" for line in lines).encode()
        with open(os.path.join(folder, "game.log"), "wb") as f:
            f.write(data)
        rows = ["# utc\tunix_ms\tlog_bytes\tevent\tdetail"]
        for ms, at_line, kind, detail in events:
            size = len("".join(line + "\n" for line in lines[:at_line]).encode())
            rows.append("2025-01-01 00:00:00\t%d\t%d\t%s\t%s" % (ms, size, kind, detail))
        with open(os.path.join(folder, "events.tsv"), "w") as f:
            f.write("\n".join(rows) + "\n")
        return folder

    def test_sorts_the_log_into_issues(self):
        folder = self.make_report(LOG, [(1000, 0, "start", "pid=42"), (3000, 5, "tick", ""),
                                        (9000, len(LOG), "exit", "signal=11")])
        r = run_triage(folder, "--quiet")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "")
        with open(os.path.join(folder, "triage.json"), encoding="utf-8") as f:
            result = json.load(f)
        summary = result["summary"]
        self.assertEqual((summary["errors"], summary["warnings"], summary["expected"], summary["captures"]),
                         (2, 4, 1, 1))
        for name, counts in summary["categories"].items():
            self.assertIn(name, CATEGORIES)
            self.assertEqual(sorted(counts), ["errors", "warnings"])
        found = {(i["category"], i["severity"]): i for i in result["top"]}
        self.assertEqual(set(found), {("texture", "warn"), ("perf", "warn"), ("spu", "error"),
                                      ("unimplemented", "warn"), ("crash", "error")})
        texture = found[("texture", "warn")]
        self.assertEqual(texture["count"], 2)  # the two formats are one issue
        self.assertTrue(0 < texture["first"] < texture["last"] <= 8, texture)
        self.assertEqual(found[("crash", "error")]["last"], 8.0)
        for issue in result["top"]:
            self.assertIsInstance(issue["title"], str)
            self.assertIsInstance(issue["count"], int)
        self.assertEqual([i["severity"] for i in result["top"]][:2], ["error", "error"])
        with open(os.path.join(folder, "triage.md"), encoding="utf-8") as f:
            self.assertIn("texture format", f.read())

    def test_without_events_times_are_null(self):
        folder = temp_dir("report")
        with open(os.path.join(folder, "game.log"), "w") as f:
            f.write("[boot] ok\n[audio] warning: buffer underrun\n")
        self.assertEqual(run_triage(folder).returncode, 0)
        with open(os.path.join(folder, "triage.json"), encoding="utf-8") as f:
            top = json.load(f)["top"]
        self.assertEqual([(i["category"], i["first"], i["last"]) for i in top], [("audio", None, None)])

    def test_finds_lines_that_only_ignore_case_matching_makes_problems(self):
        # The quick scan for candidate lines must not miss what the patterns
        # match: a long s and a dotless i stand for s and i, upper case counts,
        # a broken UTF-8 byte and blank lines change nothing.
        folder = temp_dir("report")
        lines = ["[spu] \u017ftalled for 3 s", "[lv2] sys_fs_open fa\u0131led", "[boot] all fine", "", "   \r",
                 "[FPS] 12 fps", "[rsx] Captured frame 3", "[audio] underrun \u65e5\u672c"]
        with open(os.path.join(folder, "game.log"), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode() + b"[gcm] \xff\xfe draw error\n")
        self.assertEqual(run_triage(folder, "--quiet").returncode, 0)
        with open(os.path.join(folder, "triage.json"), encoding="utf-8") as f:
            result = json.load(f)
        self.assertEqual(result["lines"], 7)
        summary = result["summary"]
        self.assertEqual((summary["errors"], summary["warnings"], summary["captures"]), (2, 3, 0))
        self.assertEqual([(i["category"], i["severity"], i["title"]) for i in result["top"]],
                         [("fs", "error", "[lv2] sys_fs_open fa\u0131led"),
                          ("draw", "error", "[gcm] \ufffd\ufffd draw error"),
                          ("stall", "warn", "[spu] \u017ftalled for N s"),
                          ("audio", "warn", "[audio] underrun \u65e5\u672c"),
                          ("perf", "warn", "frame rate under 30 fps")])

    def test_failure_names_its_reason_on_the_last_error_line(self):
        for folder in (os.path.join(temp_dir("gone"), "missing"), temp_dir("nolog")):
            with self.subTest(folder=folder):
                r = run_triage(folder, "--quiet")
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.strip().splitlines()[-1].startswith("log_triage.py: "))
                self.assertFalse(os.path.exists(os.path.join(folder, "triage.json")))


if __name__ == "__main__":
    unittest.main()
