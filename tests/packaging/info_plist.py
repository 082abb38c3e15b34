#!/usr/bin/env python3
"""Checks the .app's generated Info.plist: the keys macOS reads to start the
program, a minimum system version equal to the build's deployment target, and
a usage description for every kind of request the program makes of other
apps (without one macOS refuses the request and never asks the user).

    info_plist.py PLIST DEPLOYMENT_TARGET
"""
import plistlib
import re
import sys

# Key, and what its value must be (a type, or a check).
REQUIRED = {
    "CFBundleExecutable": lambda v: v == "vesperun1-launcher",
    "CFBundleIdentifier": lambda v: isinstance(v, str) and re.fullmatch(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+", v),
    "CFBundleName": lambda v: isinstance(v, str) and 0 < len(v) <= 15,
    "CFBundlePackageType": lambda v: v == "APPL",
    "CFBundleShortVersionString": lambda v: isinstance(v, str) and re.fullmatch(r"\d+\.\d+\.\d+", v),
    "CFBundleVersion": lambda v: isinstance(v, str) and re.fullmatch(r"\d+(\.\d+){0,2}", v),
    "CFBundleInfoDictionaryVersion": lambda v: v == "6.0",
    "CFBundleIconFile": lambda v: isinstance(v, str) and v != "",
    "NSPrincipalClass": lambda v: v == "NSApplication",
    "NSHighResolutionCapable": lambda v: v is True,
}

# What the launcher asks of other apps, and the key that explains it to the
# user: osascript asks the Steam client to quit (Apple events).
USAGE_DESCRIPTIONS = ["NSAppleEventsUsageDescription"]


def problems(plist_path, target):
    try:
        with open(plist_path, "rb") as f:
            info = plistlib.load(f)
    except Exception as error:  # any reading failure is the finding
        return [f"{plist_path}: not a property list: {error}"]
    found = []
    for key, valid in REQUIRED.items():
        if key not in info:
            found.append(f"{plist_path}: {key} is missing")
        elif not valid(info[key]):
            found.append(f"{plist_path}: {key} is {info[key]!r}")
    if info.get("LSMinimumSystemVersion") != target:
        found.append(f"{plist_path}: LSMinimumSystemVersion is "
                     f"{info.get('LSMinimumSystemVersion')!r}, the deployment target is {target!r}")
    for key in USAGE_DESCRIPTIONS:
        text = info.get(key)
        if not isinstance(text, str) or len(text.strip()) < 20:
            found.append(f"{plist_path}: {key} must say why the launcher asks")
    return found


def main():
    if len(sys.argv) != 3:
        print("usage: info_plist.py PLIST DEPLOYMENT_TARGET", file=sys.stderr)
        return 2
    found = problems(sys.argv[1], sys.argv[2])
    for message in found:
        print(message)
    if not found:
        print(f"{sys.argv[1]}: holds")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
