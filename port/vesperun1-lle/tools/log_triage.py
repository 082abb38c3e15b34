#!/usr/bin/env python3
"""Sorts a debug run's log into issues.

    log_triage.py REPORT_FOLDER [--quiet]

Reads REPORT_FOLDER/game.log and, when present, REPORT_FOLDER/events.tsv, and
writes two files into the folder:

    triage.json   {"summary": {"errors", "warnings", "expected", "captures",
                               "categories": {name: {"errors", "warnings"}}},
                   "top": [{"category", "severity", "title", "count", "first", "last",
                            "example"}], ...}
    triage.md     the same for people, with an example line per issue

Every log line that reads like a problem becomes an issue of one category
(crash, stall, shader, texture, spu, unimplemented, syscall, fs, audio, draw,
perf, other) and one severity (error, warn); lines the game marks "(expected"
are only counted. Lines that differ only in numbers, addresses and quoted
names count as the same issue. "first" and "last" are seconds since the run's
"start" event, read from the log lengths that events.tsv records with each
event (null without events). Without --quiet a short summary is printed.

Exit status 0 when both files are written; otherwise 1, with the reason as
the last line on standard error.
"""

import bisect
import itertools
import json
import os
import re
import sys

CATEGORIES = ["crash", "stall", "shader", "texture", "spu", "unimplemented", "syscall",
              "fs", "audio", "draw", "perf", "other"]

# Each term begins with a plain word (letters, "_" or spaces): the scan
# below looks for those beginnings before it runs the patterns.
ERROR_TERMS = ["error", "errors", "failed", "failure", "fatal", "crash(ed)?", "exception", "assert(ion)?",
               "abort(ed)?", "segmentation fault", "SIG(SEGV|BUS|ABRT|ILL|FPE)"]
WARN_TERMS = ["warn(ing)?", "unimplemented", "not implemented", "unsupported", "stub(bed)?", "missing",
              "retry(ing)?", "stall(ed)?", "hang", "slow", "dropped", "underrun", "time(d)? ?out",
              "no native match", "CELL_E[A-Z0-9_]+"]
ERROR_WORDS = re.compile(r"\b(%s)\b" % "|".join(ERROR_TERMS), re.I)
WARN_WORDS = re.compile(r"\b(%s)\b" % "|".join(WARN_TERMS), re.I)
EXPECTED = re.compile(r"\(expected\b", re.I)
FPS = re.compile(r"^\[fps\]\s+([0-9.]+)\s*fps", re.I)
CAPTURE = "] captured frame "
# What a line must hold, in lower case, to be more than a counted line: the
# capture mark, the frame-rate tag, the expected mark, or the first word of a
# term. A quick scan for these finds the few lines worth the patterns.
ANCHORS = sorted({CAPTURE.lower(), "[fps]", "(expected"} |
                 {re.match(r"[A-Za-z_ ]+", term).group().lower() for term in ERROR_TERMS + WARN_TERMS})
# Characters that the patterns' ignore-case matching takes for an ASCII
# letter although lower() does not turn them into one (Kelvin sign, dotted
# and dotless i, long s).
FOLD = [("\u212a", "k"), ("\u0130", "i"), ("\u0131", "i"), ("\u017f", "s")]

# first match decides the category; checked on the whole line
KEYWORDS = [
    ("crash", re.compile(r"\b(fatal|crash(ed)?|segmentation fault|SIG(SEGV|BUS|ABRT|ILL|FPE)|"
                         r"access violation|unhandled exception|abort(ed)?)\b", re.I)),
    ("unimplemented", re.compile(r"\b(unimplemented|not implemented|stub(bed)?)\b", re.I)),
    ("stall", re.compile(r"\b(stall(ed)?|hang|deadlock|watchdog|not responding|timed out)\b", re.I)),
    ("texture", re.compile(r"\btex(ture)?s?\b", re.I)),
    ("shader", re.compile(r"\b(shader|fragment program|vertex program|pipeline)s?\b", re.I)),
    ("spu", re.compile(r"\bspu\b", re.I)),
    ("audio", re.compile(r"\b(audio|sound|cellAudio|underrun)\b", re.I)),
    ("fs", re.compile(r"\b(sys_fs_\w+|cellFs\w*|file not found|no such file)\b", re.I)),
    ("syscall", re.compile(r"\b(sys_\w+|lv2|syscall)\b", re.I)),
    ("draw", re.compile(r"\b(draw|rsx|gcm|render target|surface)\b", re.I)),
    ("perf", re.compile(r"\b(fps|frame time|slow frame)\b", re.I)),
]
# the bracketed tag at the start of a line, when no keyword decided
TAGS = {"spu": "spu", "shader": "shader", "rsx": "draw", "render": "draw", "gcm": "draw", "surf": "draw",
        "tex": "texture", "audio": "audio", "snd": "audio", "fs": "fs", "vfs": "fs", "lv2": "syscall",
        "sys": "syscall", "hle": "unimplemented", "crash": "crash", "fps": "perf"}


class Problem(Exception):
    pass


def category_of(line):
    for name, pattern in KEYWORDS:
        if pattern.search(line):
            return name
    m = re.match(r"\[(\w+)\]", line)
    if m and m.group(1).lower() in TAGS:
        return TAGS[m.group(1).lower()]
    return "other"


def title_of(line):
    """The line with what varies between occurrences taken out."""
    text = line.strip()
    text = re.sub(r"\"[^\"]*\"|'[^']*'", "\"…\"", text)
    text = re.sub(r"0x[0-9a-fA-F]+", "0x…", text)
    text = re.sub(r"(?<![A-Za-z_])\d+(\.\d+)?(?!x…)", "N", text)
    text = re.sub(r"\s+", " ", text)
    return text[:160]


def notable_lines(text, starts):
    """Indexes of the lines holding an anchor (any case), in order; `starts`
    are the lines' offsets in text."""
    low = text
    if not text.isascii():
        for unusual, letter in FOLD:
            low = low.replace(unusual, letter)
    low = low.lower()
    if len(low) != len(text):  # lower() lengthened a character: no fast scan
        return list(range(len(starts) - 1))
    found = set()
    for anchor in ANCHORS:
        at = low.find(anchor)
        while at >= 0:
            line = bisect.bisect_right(starts, at) - 1
            found.add(line)
            at = low.find(anchor, starts[line + 1])
    return sorted(found)


def read_events(folder):
    """(start ms or None, [(log bytes, ms)], [(kind, detail)]) from events.tsv."""
    try:
        with open(os.path.join(folder, "events.tsv"), encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None, [], []
    start, marks, kinds = None, [], []
    for line in text.split("\n"):
        line = line.rstrip("\r")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < 4 or not fields[1].lstrip("+").isdigit() or not fields[2].isdigit():
            continue
        ms, size = int(fields[1]), int(fields[2])
        marks.append((size, ms))
        kinds.append((fields[3], fields[4] if len(fields) > 4 else ""))
        if fields[3] == "start":
            start = ms
    if start is None and marks:
        start = marks[0][1]
    return start, marks, kinds


def seconds_at(offset, start, marks):
    """Seconds since start when the log had reached offset bytes, read between
    the two events around it (the events file notes the log's length)."""
    if start is None or not marks:
        return None
    before = None
    for size, ms in marks:
        if size >= offset:
            if before is not None and size > before[0]:
                ms = before[1] + (ms - before[1]) * (offset - before[0]) / (size - before[0])
            return round(max(ms - start, 0) / 1000, 3)
        before = (size, ms)
    return round(max(marks[-1][1] - start, 0) / 1000, 3)


def triage(folder):
    path = os.path.join(folder, "game.log")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Problem("%s: %s" % (path, e.strerror))
    start, marks, kinds = read_events(folder)

    issues, order = {}, []
    summary = {"errors": 0, "warnings": 0, "expected": 0, "captures": 0, "categories": {}}
    lines = 0

    def add(category, severity, title, example, when):
        key = (category, severity, title)
        issue = issues.get(key)
        if issue is None:
            issue = issues[key] = {"category": category, "severity": severity, "title": title, "count": 0,
                                   "first": when, "last": when, "example": example}
            order.append(key)
        issue["count"] += 1
        issue["last"] = when if when is not None else issue["last"]
        counts = summary["categories"].setdefault(category, {"errors": 0, "warnings": 0})
        field = "errors" if severity == "error" else "warnings"
        counts[field] += 1
        summary[field] += 1

    # "\n" never takes part in a UTF-8 sequence, so decoding the whole log
    # gives the same lines as decoding each line.
    text = data.decode("utf-8", "replace")
    texts = text.split("\n")
    lines = sum(1 for line in texts if line.strip())
    starts = list(itertools.accumulate((len(line) + 1 for line in texts), initial=0))
    notable = notable_lines(text, starts)
    ends = None  # byte offsets after each line, only worked out when a line needs its time
    for index in notable:
        line = texts[index].rstrip("\r")
        if not line.strip():
            continue
        if ends is None:
            ends = list(itertools.accumulate(len(raw) + 1 for raw in data.split(b"\n")))
        offset = ends[index]
        if CAPTURE in line:
            summary["captures"] += 1
            continue
        if line.startswith("[env] "):
            continue
        when = seconds_at(min(offset, len(data)), start, marks)
        fps = FPS.match(line)
        if fps:
            if float(fps.group(1)) < 30:
                add("perf", "warn", "frame rate under 30 fps", line, when)
            continue
        if EXPECTED.search(line):
            summary["expected"] += 1
            continue
        if ERROR_WORDS.search(line):
            severity = "error"
        elif WARN_WORDS.search(line):
            severity = "warn"
        else:
            continue
        add(category_of(line), severity, title_of(line), line.strip()[:400], when)

    end = seconds_at(len(data), start, marks)
    for kind, detail in kinds:
        if kind == "exit" and detail.startswith("signal="):
            add("crash", "error", "the game was ended by signal %s" % detail[7:], "exit " + detail, end)
        elif kind == "exit" and detail.startswith("code=") and detail != "code=0":
            add("crash", "error", "the game exited with code %s" % detail[5:], "exit " + detail, end)
        elif kind == "crash-report":
            add("crash", "error", "a crash report was found", "crash-report " + detail, end)

    rank = {"error": 0, "warn": 1}
    top = sorted((issues[k] for k in order),
                 key=lambda i: (rank[i["severity"]], -i["count"], CATEGORIES.index(i["category"])))
    stopped = any(kind == "stop" for kind, _ in kinds)
    return {"version": 1, "log": "game.log", "lines": lines, "stopped": stopped,
            "summary": summary, "top": top[:25]}


def markdown(result, folder):
    s = result["summary"]
    out = ["# Log triage: %s" % os.path.basename(os.path.normpath(folder)), "",
           "%d lines read: %d errors, %d warnings, %d expected notices, %d captured frames."
           % (result["lines"], s["errors"], s["warnings"], s["expected"], s["captures"]), ""]
    if s["categories"]:
        out += ["| Category | Errors | Warnings |", "|---|---|---|"]
        for name in CATEGORIES:
            c = s["categories"].get(name)
            if c:
                out.append("| %s | %d | %d |" % (name, c["errors"], c["warnings"]))
        out.append("")
    if result["top"]:
        out += ["## Issues", ""]
        for issue in result["top"]:
            when = ""
            if issue["first"] is not None:
                when = ", first at %.1f s, last at %.1f s" % (issue["first"], issue["last"])
            out.append("- **%s** %s × %d%s: %s" % (issue["severity"], issue["category"], issue["count"], when,
                                                   issue["title"]))
            out.append("  `%s`" % issue["example"].replace("`", "'"))
        out.append("")
    else:
        out += ["Nothing in the log looks like a problem.", ""]
    return "\n".join(out)


def write(path, text):
    tmp = path + ".partial"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    args = [a for a in argv if a != "--quiet"]
    quiet = len(args) != len(argv)
    if len(args) != 1 or args[0].startswith("-"):
        print("usage: log_triage.py REPORT_FOLDER [--quiet]", file=sys.stderr)
        return 1
    folder = args[0]
    try:
        if not os.path.isdir(folder):
            raise Problem("%s: not a report folder" % folder)
        result = triage(folder)
        write(os.path.join(folder, "triage.json"), json.dumps(result, indent=2, ensure_ascii=False) + "\n")
        write(os.path.join(folder, "triage.md"), markdown(result, folder))
    except Problem as e:
        print("log_triage.py: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("log_triage.py: %s" % e, file=sys.stderr)
        return 1
    if not quiet:
        s = result["summary"]
        print("%d errors, %d warnings, %d expected; %s" % (s["errors"], s["warnings"], s["expected"],
                                                         os.path.join(folder, "triage.md")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
