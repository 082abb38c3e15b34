import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

from standin_support import (GAME_SOURCE, LLE, built_install, clean_env, pfd_list, ppm_info, sfo_text_values,
                             temp_dir, unlock_record)

SLOT_HOME = os.path.join("dev_hdd0", "home", "00000001", "savedata")


def report_env(folder):
    """The variables a debug start adds for its report folder."""
    return {
        "PS3RECOMP_ENG_TEXLOG": "1",
        "PS3RECOMP_ENG_SHADER_DUMP": os.path.join(folder, "shaders"),
        "PS3RECOMP_METAL_SURF_DUMP": os.path.join(folder, "surf"),
        "PS3RECOMP_METAL_DUMP_TRIGGER": os.path.join(folder, ".dump-now"),
        "PS3RECOMP_METAL_FRAME_DUMP": os.path.join(folder, "frame.ppm"),
        "PS3RECOMP_METAL_FPS": "1",
        "LV2_ERRDBG": "1",
        "PS3_VERBOSE": "1",
    }


class GameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        _, out, build = built_install()
        assert build.code == 0, build.stderr
        with open(os.path.join(out, "install.json"), encoding="utf-8") as f:
            cls.install = json.load(f)

    def start(self, home, log=None, **env):
        """Starts the game the way the launcher does: /bin/sh run.sh in the port folder."""
        env = clean_env(home, VESPERUN1_VFS=self.install["vfs"], **env)
        return subprocess.Popen(["/bin/sh", self.install["run_sh"]], cwd=self.install["port_dir"], env=env,
                                stdin=subprocess.DEVNULL, stdout=log or subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, start_new_session=True)

    def play(self, home, seconds="0.2", **env):
        game = self.start(home, STANDIN_RUN_SECONDS=seconds, **env)
        out, _ = game.communicate(timeout=30)
        return game.returncode, out

    def slot(self, gamedata, name="NPQR47213-SLOT00"):
        return os.path.join(gamedata, SLOT_HOME, name)

    def test_logs_the_launch_environment_and_exits_with_the_asked_code(self):
        home = temp_dir("home")
        launch = [("PS3_LANG", "pt"), ("PS3RECOMP_ENG_GPU_LIGHT", ""), ("PS3_WINDOW_SIZE", "1280x720"),
                  ("PS3_AUDIO_DEVICE", "Built-in Output"), ("PS3_VERBOSE", "0")]
        code, out = self.play(home, STANDIN_EXIT_CODE="3", **dict(launch))
        self.assertEqual(code, 3, out)
        logged = [line[len("[env] "):].partition("=")[::2] for line in out.splitlines() if line.startswith("[env] ")]
        self.assertEqual(sorted(logged), sorted(launch + [("VESPERUN1_VFS", self.install["vfs"])]))
        self.assertIn("[boot] game: Vesperun 01.00 (NPQR47213)", out)

    def test_save_slot_lands_below_the_game_data_root(self):
        base = temp_dir("roots")
        home = os.path.join(base, "home")
        cases = [
            ({}, os.path.join(home, ".local", "share", "vesperun1-recomp", "gamedata")),
            ({"XDG_DATA_HOME": ""}, os.path.join(home, ".local", "share", "vesperun1-recomp", "gamedata")),
            ({"XDG_DATA_HOME": os.path.join(base, "xdg")}, os.path.join(base, "xdg", "vesperun1-recomp", "gamedata")),
            ({"PS3_GAMEDATA_ROOT": os.path.join(base, "moved")}, os.path.join(base, "moved")),
        ]
        for env, gamedata in cases:
            with self.subTest(env=env):
                shutil.rmtree(base, ignore_errors=True)
                code, out = self.play(home, **env)
                self.assertEqual(code, 0, out)
                slot = self.slot(gamedata)
                self.assertEqual(sorted(os.listdir(slot)), ["ICON0.PNG", "PARAM.PFD", "PARAM.SFO", "STATE"])
                self.assertTrue(os.path.isdir(os.path.join(gamedata, "trophies")))

    def test_save_slot_files_are_in_the_port_formats(self):
        home = temp_dir("home")
        self.assertEqual(self.play(home)[0], 0)
        slot = self.slot(os.path.join(home, ".local", "share", "vesperun1-recomp", "gamedata"))
        with open(os.path.join(slot, "PARAM.SFO"), "rb") as f:
            sfo = f.read()
        self.assertNotEqual(sfo[:4], b"\0PSF")
        values, order = sfo_text_values(sfo.decode("utf-8"))
        self.assertEqual(order, ["TITLE", "SUB_TITLE", "DETAIL", "ATTRIBUTE", "LIST_PARAM"])
        self.assertEqual(values["TITLE"], "Vesperun")
        self.assertIn("\n", values["DETAIL"])  # a detail of two lines
        with open(os.path.join(slot, "PARAM.PFD"), "rb") as f:
            protected = pfd_list(f.read())
        self.assertEqual(protected, ["STATE"])
        with open(os.path.join(slot, "ICON0.PNG"), "rb") as a, \
                open(os.path.join(self.install["vfs"], "PS3_GAME", "ICON0.PNG"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_progress_and_trophies_carry_over_between_runs(self):
        home = temp_dir("home")
        gamedata = os.path.join(home, ".local", "share", "vesperun1-recomp", "gamedata")
        record = os.path.join(gamedata, "trophies", "NPWR04721.json")
        state = os.path.join(self.slot(gamedata), "STATE")
        self.play(home)
        with open(state, "rb") as f:
            first_state = f.read()
        with open(record, encoding="utf-8") as f:
            first = unlock_record(f.read())
        self.assertEqual([tid for tid, _ in first], [3])
        self.assertGreater(first[0][1], 1_600_000_000)
        self.play(home, STANDIN_TROPHIES="1,3")
        with open(state, "rb") as f:
            self.assertNotEqual(f.read(), first_state)
        with open(record, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(unlock_record(text)[0], first[0])  # the first unlock keeps its time
        self.assertEqual(sorted(tid for tid, _ in unlock_record(text)), [1, 3])
        json.loads(text)

    def test_no_save_and_other_slot_names(self):
        home = temp_dir("home")
        gamedata = os.path.join(home, ".local", "share", "vesperun1-recomp", "gamedata")
        self.play(home, STANDIN_NO_SAVE="1")
        self.assertFalse(os.path.exists(os.path.join(gamedata, "dev_hdd0")))
        self.play(home, STANDIN_SAVE_SLOT="NPQR47213-SLOT07")
        self.play(home, STANDIN_SAVE_SLOT="../escape")
        self.assertEqual(sorted(os.listdir(os.path.join(gamedata, SLOT_HOME))), ["NPQR47213-SLOT00", "NPQR47213-SLOT07"])

    def test_ends_by_a_signal_when_asked_or_stopped(self):
        home = temp_dir("home")
        code, out = self.play(home, STANDIN_CRASH_SIGNAL="SEGV")
        self.assertEqual(code, -signal.SIGSEGV, out)
        self.assertIn("[crash] fatal", out)

        game = self.start(home)
        try:
            deadline = time.monotonic() + 10
            line = ""
            while "first frame presented" not in line and time.monotonic() < deadline:
                line = game.stdout.readline()
            if sys.platform.startswith("linux"):
                with open("/proc/%d/comm" % game.pid) as f:  # run.sh handed its process to the game
                    self.assertEqual(f.read().strip(), "Vesperun1Recomp")
            os.killpg(game.pid, signal.SIGTERM)  # what the launcher's stop does
            out = game.communicate(timeout=10)[0]
        finally:
            if game.poll() is None:
                game.kill()
        self.assertEqual(game.returncode, -signal.SIGTERM)
        self.assertIn("SIGTERM: saving and quitting", out)

    def test_debug_run_answers_the_capture_trigger(self):
        home, report = temp_dir("home"), temp_dir("report")
        for sub in ("surf", "shaders", "shots"):
            os.mkdir(os.path.join(report, sub))
        trigger = os.path.join(report, ".dump-now")
        with open(os.path.join(report, "game.log"), "w") as log:
            game = self.start(home, log=log, **report_env(report))
            try:
                for _ in range(2):
                    open(trigger, "w").close()
                    deadline = time.monotonic() + 10
                    while os.path.exists(trigger) and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertFalse(os.path.exists(trigger))
            finally:
                os.killpg(game.pid, signal.SIGTERM)
                game.wait(timeout=10)
        with open(os.path.join(report, "frame.ppm"), "rb") as f:
            w, h, _ = ppm_info(f.read())
        self.assertEqual((w, h), (160, 90))
        with open(os.path.join(report, "game.log"), encoding="utf-8") as f:
            text = f.read()
        frames = re.findall(r"\] captured frame (\d+) ", text)
        self.assertEqual(len(frames), 2)
        self.assertLess(int(frames[0]), int(frames[1]))
        self.assertTrue(any(n.endswith(".ppm") for n in os.listdir(os.path.join(report, "surf"))))
        self.assertTrue(any(n.endswith("_ps.hlsl") for n in os.listdir(os.path.join(report, "shaders"))))

    def test_run_sh_without_a_built_game(self):
        port = os.path.join(temp_dir("unbuilt"), "vesperun1-lle")
        os.mkdir(port)
        shutil.copy2(os.path.join(LLE, "run.sh"), port)
        r = subprocess.run(["/bin/sh", os.path.join(port, "run.sh")], cwd=port, capture_output=True, text=True)
        self.assertEqual(r.returncode, 127)
        self.assertIn("not built yet", r.stderr)

    def test_source_compiles_without_warnings(self):
        cc = shutil.which("cc")
        if not cc:
            self.skipTest("no C compiler")
        obj = os.path.join(temp_dir("cc"), "game.o")
        r = subprocess.run([cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-O2", "-c", "-o", obj, GAME_SOURCE],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
