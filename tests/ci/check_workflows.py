#!/usr/bin/env python3
"""Checks the GitHub Actions workflows, which only run on GitHub's runners.

    python3 tests/ci/check_workflows.py ROOT

reads every ROOT/.github/workflows/*.yml (and *.yaml) and holds them to what
the project promises: each workflow has triggers and jobs; each job names its
runner, its steps and a time limit; actions come from a short list, pinned to
a major version; every `run:` is one command that a person can read in a code
block of ROOT/README.md (so CI does nothing the README does not show); and
the macOS build runs on Apple silicon and keeps what it made. Prints one line
per problem, naming the file, job and step, and exits 1; exits 0 when all
holds.
"""

import re
import sys
from pathlib import Path

import yaml

ALLOWED_ACTIONS = ("actions/checkout@v4", "actions/upload-artifact@v4")
UPLOAD_ACTION = "actions/upload-artifact"
# GitHub's Apple-silicon macOS labels: macos-14 and later, and their
# "-xlarge" sizes; "-large" and macos-13 and earlier are Intel.
ARM64_MACOS = re.compile(r"macos-(\d+)(-xlarge)?")
FIRST_ARM64_MACOS = 14


def readme_commands(root):
    """The commands in README.md's fenced code blocks: each line's text before
    `#`, stripped; lines holding only a comment give none."""
    commands = set()
    fence = None
    for line in (Path(root) / "README.md").read_text(encoding="utf-8").splitlines():
        mark = re.match(r"\s*(```+|~~~+)", line)
        if fence is None:
            if mark:
                fence = mark.group(1)
            continue
        if mark and mark.group(1).startswith(fence) and not line.strip()[len(mark.group(1)):].strip():
            fence = None
            continue
        command = line.split("#", 1)[0].strip()
        if command:
            commands.add(command)
    return commands


def workflow_files(root):
    folder = Path(root) / ".github" / "workflows"
    return sorted(list(folder.glob("*.yml")) + list(folder.glob("*.yaml")))


def _load(path):
    """The workflow's mapping and None, or None and what is wrong with it."""
    try:
        doc = yaml.safe_load(Path(path).read_text(encoding="utf-8"))
    except yaml.YAMLError as e:
        return None, f"not valid YAML: {e}"
    if not isinstance(doc, dict):
        return None, "not a mapping of workflow keys"
    return doc, None


def _runner_labels(runs_on):
    """The labels of `runs-on` (a label, a list of labels or a {labels: …}
    mapping), or None when it is not written out."""
    if isinstance(runs_on, dict):
        runs_on = runs_on.get("labels")
    if isinstance(runs_on, str):
        runs_on = [runs_on]
    if not isinstance(runs_on, list) or not runs_on or not all(isinstance(l, str) for l in runs_on):
        return None
    if any("${{" in l for l in runs_on):
        return None
    return runs_on


def _check_uses(uses):
    """A problem with a step's `uses:`, or None."""
    if not isinstance(uses, str):
        return f"uses must be a string, not {uses!r}"
    if uses in ALLOWED_ACTIONS:
        return None
    name, _, ref = uses.partition("@")
    pinned = {a.partition("@")[0]: a for a in ALLOWED_ACTIONS}
    if name not in pinned:
        return f"uses {uses!r} is not an allowed action (allowed: {', '.join(ALLOWED_ACTIONS)})"
    if not ref:
        return f"uses {uses!r} is unpinned; pin it to its major version: {pinned[name]}"
    return f"uses {uses!r} is pinned to {ref!r}, not to its major version: {pinned[name]}"


def _check_run(run, commands):
    """A problem with a step's `run:`, or None."""
    if not isinstance(run, str):
        return f"run must be a string, not {run!r}"
    command = run.strip()
    if not command:
        return "run is empty"
    if "\n" in command:
        return f"run has {command.count(chr(10)) + 1} lines; a step runs one command of README.md"
    if command not in commands:
        return f"run {command!r} is not a command in a code block of README.md"
    return None


def _check_macos_job(where, labels, steps):
    problems = []
    for label in labels:
        if not label.startswith("macos-"):
            continue
        arm64 = ARM64_MACOS.fullmatch(label)
        if not arm64 or int(arm64.group(1)) < FIRST_ARM64_MACOS:
            problems.append(f"{where}: runs-on {label!r} is not an Apple-silicon (arm64) runner; "
                            f"use macos-{FIRST_ARM64_MACOS} or later (or its -xlarge size)")
    uploads = [s for s in steps if isinstance(s, dict) and isinstance(s.get("uses"), str)
               and s["uses"].partition("@")[0] == UPLOAD_ACTION]
    if not any(isinstance(s.get("with"), dict) and s["with"].get("path") for s in uploads):
        problems.append(f"{where}: the macOS job keeps no artefact (no {UPLOAD_ACTION} step with a path)")
    return problems


def check_workflow(path, commands, name=None):
    """The problems of one workflow file, each naming the file (as `name`),
    the job and the step."""
    name = name or str(path)
    doc, problem = _load(path)
    if problem:
        return [f"{name}: {problem}"]
    problems = []
    # YAML 1.1 reads a bare `on` as the boolean true.
    if not (doc.get("on") or doc.get(True)):
        problems.append(f"{name}: no 'on' (the events that start the workflow)")
    jobs = doc.get("jobs")
    if not isinstance(jobs, dict) or not jobs:
        return problems + [f"{name}: no 'jobs'"]
    for job_id, job in jobs.items():
        where = f"{name}: job {job_id!r}"
        if not isinstance(job, dict):
            problems.append(f"{where}: not a mapping")
            continue
        for key in ("runs-on", "steps", "timeout-minutes"):
            if key not in job:
                problems.append(f"{where}: no '{key}'")
        timeout = job.get("timeout-minutes")
        if "timeout-minutes" in job and (isinstance(timeout, bool) or not isinstance(timeout, (int, float))
                                         or timeout <= 0):
            problems.append(f"{where}: timeout-minutes must be a positive number of minutes, not {timeout!r}")
        steps = job.get("steps")
        if "steps" in job and (not isinstance(steps, list) or not steps):
            problems.append(f"{where}: steps must be a non-empty list")
            steps = []
        steps = steps or []
        for number, step in enumerate(steps, 1):
            label = f"{where} step {number}"
            if isinstance(step, dict) and step.get("name"):
                label += f" ({step['name']!r})"
            if not isinstance(step, dict):
                problems.append(f"{label}: not a mapping")
                continue
            if ("uses" in step) == ("run" in step):
                problems.append(f"{label}: needs exactly one of 'uses' and 'run'")
                continue
            problem = _check_uses(step["uses"]) if "uses" in step else _check_run(step["run"], commands)
            if problem:
                problems.append(f"{label}: {problem}")
        if "runs-on" in job:
            labels = _runner_labels(job["runs-on"])
            if labels is None:
                problems.append(f"{where}: runs-on must name its runner labels, not {job['runs-on']!r}")
            elif any(l.startswith("macos") for l in labels):
                problems.extend(_check_macos_job(where, labels, steps))
    return problems


def _has_macos_job(path):
    doc, problem = _load(path)
    jobs = None if problem else doc.get("jobs")
    if not isinstance(jobs, dict):
        return False
    for job in jobs.values():
        labels = _runner_labels(job.get("runs-on")) if isinstance(job, dict) else None
        if labels and any(l.startswith("macos") for l in labels):
            return True
    return False


def check_tree(root):
    """Every problem of ROOT's workflows against ROOT's README.md."""
    root = Path(root)
    files = workflow_files(root)
    if not files:
        return [f"{root / '.github' / 'workflows'}: no workflow files (*.yml)"]
    try:
        commands = readme_commands(root)
    except OSError as e:
        return [f"README.md: cannot be read: {e}"]
    problems = []
    for path in files:
        problems.extend(check_workflow(path, commands, str(path.relative_to(root))))
    if not any(_has_macos_job(p) for p in files):
        problems.append(".github/workflows: no workflow builds on macOS (no job runs on a macos-* runner)")
    return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_workflows.py ROOT", file=sys.stderr)
        return 2
    problems = check_tree(argv[1])
    for problem in problems:
        print(f"check_workflows: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"check_workflows: {len(workflow_files(argv[1]))} workflows hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
