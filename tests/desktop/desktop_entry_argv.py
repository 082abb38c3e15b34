#!/usr/bin/python3
"""Reads a desktop entry with GLib's own key-file reader and prints, as JSON,
its Icon value and the argv its Exec value gives: field codes expanded the way
GLib's launcher expands them with no files to open ("%%" is "%", the others
give nothing), then split by GLib's shell parser. Fails when GLib refuses the
file or the command line."""
import json
import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

GROUP = "Desktop Entry"


def expand_field_codes(command):
    out, i = [], 0
    while i < len(command):
        if command[i] == "%" and i + 1 < len(command):
            if command[i + 1] == "%":
                out.append("%")
            i += 2
            continue
        out.append(command[i])
        i += 1
    return "".join(out)


def main():
    entry = GLib.KeyFile()
    entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
    _, argv = GLib.shell_parse_argv(expand_field_codes(entry.get_string(GROUP, "Exec")))
    keys, _ = entry.get_keys(GROUP)
    icon = entry.get_string(GROUP, "Icon") if "Icon" in keys else None
    print(json.dumps({"argv": argv, "icon": icon}))


main()
