import json
import os
import subprocess
import sys
import unittest

from standin_support import (INSTALL_MEMBERS, KEYWORDS, PORT, REBUILD, STAGES, built_install, clean_env,
                             fraction, make_copy, rebuild, temp_dir)

STAGE_IDS = [s[0] for s in STAGES]


def check_report(*args, fail=None, home=None):
    env = clean_env(home or temp_dir("home"), STANDIN_FAIL=fail)
    r = subprocess.run([sys.executable, REBUILD, "--check-json", *args], env=env, capture_output=True,
                       text=True, stdin=subprocess.DEVNULL, timeout=120)
    return json.loads(r.stdout)


def items(report):
    return {item["name"]: item for item in report["checks"]}


class CheckJsonTest(unittest.TestCase):
    def test_report_lists_this_machines_findings(self):
        report = check_report()
        self.assertIsInstance(report["checks"], list)
        for item in report["checks"]:
            self.assertEqual(sorted(item), ["level", "message", "name"])
            self.assertIn(item["level"], ("ok", "warn", "fail", "info", "optional"))
            self.assertTrue(item["name"] and item["message"], item)
        found = items(report)
        for name in ("host", "python", "compiler", "git", "cmake", "sdl2", "firmware", "disk", "out"):
            self.assertIn(name, found)
        self.assertEqual(found["python"]["level"], "ok")
        self.assertRegex(found["disk"]["message"], r"^need ~.+?, .+? free on /")
        self.assertEqual(report["ok"], not any(i["level"] == "fail" for i in report["checks"]))

    def test_firmware_item_follows_what_firmware_names(self):
        folder = temp_dir("fw")
        dev_flash, pup, not_pup, empty = (os.path.join(folder, n) for n in ("dev_flash", "PS3UPDAT.PUP", "x.PUP", "empty"))
        make_copy(os.path.join(folder, "copy"), "--firmware", dev_flash, "--pup", pup)
        os.mkdir(empty)
        with open(not_pup, "wb") as f:
            f.write(b"not an update file")
        cases = [
            (dev_flash, "ok", dev_flash + ": firmware 4.92"),
            (pup, "ok", pup + ': firmware 4.92, extracted in the "pup" step'),
            (not_pup, "fail", not_pup + ": no dev_flash packages in it"),
            (empty, "fail", "PS3 firmware not found: no liblv2.sprx in %s (or its sys/external)" % empty),
            (os.path.join(folder, "nowhere"), "fail", os.path.join(folder, "nowhere") + ": not found"),
            ("", "warn", None),
        ]
        for arg, level, message in cases:
            with self.subTest(firmware=arg):
                item = items(check_report("--firmware", arg))["firmware"]
                self.assertEqual(item["level"], level)
                if message:
                    self.assertEqual(item["message"], message)
                else:
                    self.assertTrue(item["message"].startswith("pass --firmware"))
        # the firmware RPCS3 installed is found without --firmware
        home = temp_dir("home")
        make_copy(os.path.join(folder, "copy2"), "--firmware", os.path.join(home, ".config", "rpcs3", "dev_flash"))
        self.assertEqual(items(check_report(home=home))["firmware"]["level"], "ok")

    def test_failures_on_demand_and_wrong_copies_fail_their_items(self):
        found = items(check_report(fail="prereq"))
        self.assertEqual(found["cmake"], {"level": "fail", "name": "cmake",
                                          "message": "cmake not found (macOS: brew install cmake)"})
        self.assertEqual(found["sdl2"]["level"], "fail")
        disc = temp_dir("disc")
        make_copy(disc, "--title-id", "BCQR47212")
        game = items(check_report("--game", disc))["game"]
        self.assertEqual(game["level"], "fail")
        self.assertIn("BCQR47212", game["message"])


class FullBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.copy, cls.out, cls.first = built_install()

    def test_protocol_of_a_first_build(self):
        run = self.first
        self.assertEqual(run.code, 0, run.stderr)
        for line in run.lines:
            self.assertIn(line.split(" ")[0], KEYWORDS, line)
        plans = run.keyword("PLAN")
        self.assertEqual([(p[1], " ".join(p[3:])) for p in plans], [(s[0], s[1]) for s in STAGES])
        # no firmware anywhere (HOME is empty): the two firmware stages are not requested
        states = {p[1]: p[2] for p in plans}
        self.assertEqual({s for s, st in states.items() if st != "run"}, {"pup", "firmware"})
        expected = [("STEP-SKIP" if states[s] == "skip" else "STEP-DONE", s) for s in STAGE_IDS]
        self.assertEqual(run.step_events(), expected)
        for stage, state in states.items():
            if state == "run":
                self.assertLess(run.lines.index("PROGRESS %s %d/11 %s" % (stage, STAGE_IDS.index(stage) + 1,
                                                                        STAGES[STAGE_IDS.index(stage)][1])),
                                run.lines.index("STEP-DONE " + stage))
        self.assertIn("STEP-SKIP pup 4/11 not requested", run.lines)
        self.assertTrue(run.lines[-1].startswith("DONE "))
        self.assertEqual(run.keyword("ERROR"), [])

    def test_progress_only_grows_and_reaches_the_end(self):
        lines = self.first.lines
        planned = max(i for i, line in enumerate(lines) if line.startswith("PLAN "))
        seen = fraction(lines)[planned:]  # the whole plan is known from here on
        self.assertEqual(seen, sorted(seen))
        self.assertLess(seen[0], 0.1)
        self.assertAlmostEqual(seen[-1], 1.0)
        for args in self.first.keyword("SUBPROGRESS"):
            done, total = map(float, args[1].split("/"))
            self.assertTrue(0 < done <= total, args)

    def test_install_record_points_at_the_built_game(self):
        with open(os.path.join(self.out, "install.json"), encoding="utf-8") as f:
            record = json.load(f)
        self.assertEqual(list(record), INSTALL_MEMBERS)
        self.assertTrue(all(isinstance(v, str) for v in record.values()))
        self.assertEqual((record["title"], record["app_ver"]), ("Vesperun", "01.00"))
        self.assertEqual(record["port_dir"], os.path.join(self.out, "vesperun1-lle"))
        self.assertEqual(record["run_sh"], os.path.join(record["port_dir"], "run.sh"))
        self.assertEqual(record["executable"], os.path.join(record["port_dir"], "build", "Vesperun1Recomp"))
        self.assertTrue(os.access(record["executable"], os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(record["vfs"], "PS3_GAME", "PARAM.SFO")))
        self.assertTrue(os.path.isfile(os.path.join(record["vfs"], "PS3_GAME", "USRDIR", "EBOOT.BIN")))
        for picture in ("icon", "background"):
            with open(record[picture], "rb") as a, open(os.path.join(self.copy, os.path.basename(record[picture])), "rb") as b:
                self.assertEqual(a.read(), b.read())
        self.assertEqual(record["dev_flash"], "")
        self.assertRegex(record["built_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        head = subprocess.run(["git", "-C", PORT, "rev-parse", "--short", "HEAD"], capture_output=True, text=True)
        if head.returncode == 0 and not os.path.exists(os.path.join(PORT, "BUILD_INFO.json")):
            self.assertEqual(record["port_commit"], head.stdout.strip())

    def test_a_second_build_skips_what_is_up_to_date_and_force_redoes_it(self):
        again = rebuild("--game", self.copy, "--out", self.out)
        self.assertEqual(again.code, 0, again.stderr)
        self.assertEqual({kw for kw, _ in again.step_events()}, {"STEP-SKIP"})
        self.assertEqual(again.keyword("PROGRESS"), [])
        reasons = {a[0]: " ".join(a[2:]) for a in again.keyword("STEP-SKIP")}
        self.assertEqual(reasons["compile"], "up to date")
        self.assertEqual(reasons["pup"], "not requested")
        # without --game the copied game is kept
        self.assertEqual(rebuild("--out", self.out).code, 0)
        forced = rebuild("--game", self.copy, "--out", self.out, "--force")
        self.assertEqual(forced.code, 0, forced.stderr)
        self.assertEqual([s for kw, s in forced.step_events() if kw == "STEP-DONE"],
                         [s for s in STAGE_IDS if s not in ("pup", "firmware")])

    def test_dry_run_plans_and_changes_nothing(self):
        out = os.path.join(temp_dir("dry"), "install")
        run = rebuild("--game", self.copy, "--out", out, "--dry-run")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(len(run.keyword("PLAN")), 11)
        self.assertEqual(run.keyword("PROGRESS"), [])
        self.assertTrue(run.lines[-1].startswith("DONE "))
        self.assertFalse(os.path.exists(out))

    def test_firmware_from_an_update_file_is_unpacked_and_handed_over(self):
        folder = temp_dir("pup")
        pup = os.path.join(folder, "PS3UPDAT.PUP")
        make_copy(os.path.join(folder, "copy"), "--pup", pup)
        out = os.path.join(folder, "install")
        run = rebuild("--game", self.copy, "--out", out, "--firmware", pup)
        self.assertEqual(run.code, 0, run.stderr)
        self.assertIn(("STEP-DONE", "pup"), run.step_events())
        self.assertIn(("STEP-DONE", "firmware"), run.step_events())
        with open(os.path.join(out, "install.json"), encoding="utf-8") as f:
            dev_flash = json.load(f)["dev_flash"]
        self.assertEqual(dev_flash, os.path.join(out, "dev_flash"))
        self.assertTrue(os.path.isfile(os.path.join(dev_flash, "sys", "external", "liblv2.sprx")))


class FailureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.copy = built_install()[0]

    def fresh_out(self):
        return os.path.join(temp_dir("fail"), "install")

    def test_failures_on_demand(self):
        cases = [
            # STANDIN_FAIL, exit code, ERROR stage, text in the output (lower case), failing CHECK names
            ("prereq", 2, "check", "brew install cmake", ["cmake", "sdl2"]),
            ("prereq:disk", 2, "check", "free on", ["disk"]),
            ("network", 1, "toolkit", "could not resolve host", []),
            ("disk", 1, "game", "no space left on device", []),
            ("stage:compile", 1, "compile", "stage:compile", []),
        ]
        for fail, code, stage, text, missing in cases:
            with self.subTest(fail=fail):
                run = rebuild("--game", self.copy, "--out", self.fresh_out(), fail=fail)
                self.assertEqual(run.code, code, run.stdout + run.stderr)
                errors = run.keyword("ERROR")
                self.assertEqual([e[0] for e in errors], [stage])
                self.assertIn(text, (run.stdout + run.stderr).lower())
                self.assertEqual([c[1] for c in run.keyword("CHECK") if c[0] == "fail"], missing)
                self.assertNotIn("DONE", [line.split(" ")[0] for line in run.lines])

    def test_a_failed_build_continues_where_it_stopped(self):
        out = self.fresh_out()
        failed = rebuild("--game", self.copy, "--out", out, fail="stage:ppu")
        self.assertEqual(failed.code, 1)
        self.assertEqual(failed.step_events()[-1], ("ERROR", "ppu"))
        self.assertFalse(os.path.exists(os.path.join(out, "install.json")))
        resumed = rebuild("--game", self.copy, "--out", out)
        self.assertEqual(resumed.code, 0, resumed.stderr)
        done = [s for kw, s in resumed.step_events() if kw == "STEP-DONE"]
        self.assertEqual(done, ["ppu", "spu", "jobs", "compile", "finish"])
        self.assertTrue(os.path.isfile(os.path.join(out, "install.json")))

    def test_missing_or_wrong_game_copy_is_a_missing_prerequisite(self):
        disc = temp_dir("disc")
        make_copy(disc, "--title-id", "BCQR47212")
        incomplete = temp_dir("incomplete")
        make_copy(incomplete)
        os.remove(os.path.join(incomplete, "USRDIR", "EBOOT.BIN"))
        for args in ([], ["--game", disc], ["--game", incomplete], ["--game", os.path.join(disc, "nowhere")]):
            with self.subTest(args=args):
                run = rebuild(*args, "--out", self.fresh_out())
                self.assertEqual(run.code, 2)
                self.assertEqual([c[1] for c in run.keyword("CHECK") if c[0] == "fail"], ["game"])
                self.assertEqual(run.keyword("PLAN"), [])

    def test_bad_test_controls_are_refused(self):
        for env in ({"STANDIN_FAIL": "stage:nope"}, {"STANDIN_FAIL": "sometimes"}, {"STANDIN_BUILD_SPEED": "0"}):
            with self.subTest(env=env):
                run = rebuild("--game", self.copy, "--out", self.fresh_out(), env_extra=env)
                self.assertEqual(run.code, 64)
                self.assertIn("STANDIN_", run.stderr)


if __name__ == "__main__":
    unittest.main()
