"""The workflow checker on this tree and on small trees that each break one rule."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_workflows  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
CHECKER = Path(check_workflows.__file__).resolve()

README = """\
# Fixture

```
scripts/build    # builds
                 #   (a comment-only line gives no command)
scripts/package dist/app
```

`scripts/fuzz` is named in prose only, also on a line of its own:

scripts/fuzz
"""

MACOS = """\
on:
  push:
jobs:
  build:
    runs-on: macos-14
    timeout-minutes: 30
    steps:
      - uses: actions/checkout@v4
      - name: Build
        run: scripts/build
      - run: |
          scripts/package dist/app
      - uses: actions/upload-artifact@v4
        with:
          name: app
          path: dist/app.tar.gz
"""


def make_tree(base, readme=README, workflows=None):
    (base / ".github" / "workflows").mkdir(parents=True)
    (base / "README.md").write_text(readme)
    for name, text in ({"macos.yml": MACOS} if workflows is None else workflows).items():
        (base / ".github" / "workflows" / name).write_text(text)
    return base


def broken(old, new, text=MACOS):
    assert old in text, f"fixture lacks {old!r}"
    return text.replace(old, new, 1)


class RealTree(unittest.TestCase):
    def test_this_repository_passes(self):
        self.assertEqual(check_workflows.check_tree(ROOT), [])

    def test_both_workflows_are_read(self):
        names = {p.name for p in check_workflows.workflow_files(ROOT)}
        self.assertLessEqual({"macos.yml", "linux.yml"}, names)


class FixtureTrees(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.base = Path(self.tmp.name)

    def problems(self, **tree):
        return check_workflows.check_tree(make_tree(self.base, **tree))

    def test_the_fixture_itself_passes(self):
        # Holds the reading of `on` (YAML's boolean true), comment stripping and
        # a block `run:` that is one line once stripped.
        self.assertEqual(self.problems(), [])

    def test_each_broken_rule_is_named_with_its_file_and_step(self):
        job = ".github/workflows/macos.yml: job 'build'"
        cases = [
            # (what breaks, old, new, what the message must say)
            ("run not in the README", "run: scripts/build", "run: scripts/build --fast",
             job + " step 2 ('Build'): run 'scripts/build --fast' is not a command"),
            ("run named in prose only", "run: scripts/build", "run: scripts/fuzz",
             job + " step 2 ('Build'): run 'scripts/fuzz' is not a command"),
            ("two commands in one run", "scripts/package dist/app\n",
             "scripts/package dist/app\n          scripts/build\n", job + " step 3: run has 2 lines"),
            ("unpinned action", "actions/checkout@v4", "actions/checkout",
             job + " step 1: uses 'actions/checkout' is unpinned"),
            ("action on a branch", "actions/checkout@v4", "actions/checkout@main",
             job + " step 1: uses 'actions/checkout@main' is pinned to 'main'"),
            ("action on an older major", "upload-artifact@v4", "upload-artifact@v3",
             job + " step 4: uses 'actions/upload-artifact@v3' is pinned to 'v3'"),
            ("action not allowed", "actions/checkout@v4", "someone/checkout@v4",
             job + " step 1: uses 'someone/checkout@v4' is not an allowed action"),
            ("missing timeout", "    timeout-minutes: 30\n", "", job + ": no 'timeout-minutes'"),
            ("zero timeout", "timeout-minutes: 30", "timeout-minutes: 0",
             job + ": timeout-minutes must be a positive number"),
            ("missing on", "on:\n  push:\n", "", ".github/workflows/macos.yml: no 'on'"),
            ("Intel macOS runner", "runs-on: macos-14", "runs-on: macos-13",
             job + ": runs-on 'macos-13' is not an Apple-silicon (arm64) runner"),
            ("Intel large macOS runner", "runs-on: macos-14", "runs-on: macos-14-large",
             job + ": runs-on 'macos-14-large' is not an Apple-silicon (arm64) runner"),
            ("macOS job keeps nothing", "      - uses: actions/upload-artifact@v4\n        with:\n"
             "          name: app\n          path: dist/app.tar.gz\n", "",
             job + ": the macOS job keeps no artefact"),
            ("no macOS workflow at all", "runs-on: macos-14", "runs-on: ubuntu-latest",
             "no workflow builds on macOS"),
        ]
        for what, old, new, message in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                problems = check_workflows.check_tree(
                    make_tree(Path(tmp), workflows={"macos.yml": broken(old, new)}))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(message, problems[0])

    def test_newer_apple_silicon_runners_pass(self):
        for runner in ("macos-15", "macos-14-xlarge", "[macos-26]"):
            with self.subTest(runner), tempfile.TemporaryDirectory() as tmp:
                tree = make_tree(Path(tmp), workflows={"macos.yml": broken("macos-14", runner)})
                self.assertEqual(check_workflows.check_tree(tree), [])

    def test_every_workflow_file_is_read(self):
        # A second workflow with a stray command fails even though macos.yml holds.
        other = broken("runs-on: macos-14", "runs-on: ubuntu-latest",
                       broken("run: scripts/build", "run: make"))
        problems = self.problems(workflows={"macos.yml": MACOS, "linux.yml": other})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn(".github/workflows/linux.yml: job 'build' step 2 ('Build'): run 'make'", problems[0])

    def test_a_tree_without_workflows_fails(self):
        make_tree(self.base, workflows={})
        self.assertIn("no workflow files", check_workflows.check_tree(self.base)[0])


class CommandLine(unittest.TestCase):
    def run_checker(self, root):
        return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)

    def test_exit_status_and_messages(self):
        good = self.run_checker(ROOT)
        self.assertEqual(good.returncode, 0, good.stderr)
        with tempfile.TemporaryDirectory() as tmp:
            tree = make_tree(Path(tmp), workflows={"macos.yml": broken("macos-14", "macos-13")})
            bad = self.run_checker(tree)
        self.assertEqual(bad.returncode, 1)
        self.assertIn(".github/workflows/macos.yml: job 'build': runs-on 'macos-13'", bad.stderr)


if __name__ == "__main__":
    unittest.main()
