#!/usr/bin/python3
"""Reads each TOML file named with Python's tomllib and prints the documents
as one JSON list (dates and times as text). Fails, naming the file, on the
first one tomllib refuses."""
import json
import sys
import tomllib

documents = []
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        try:
            documents.append(tomllib.load(f))
        except tomllib.TOMLDecodeError as e:
            sys.exit(f"{name}: {e}")
print(json.dumps(documents, default=str))
