#!/usr/bin/env python3
"""Turns collections of the chinese-poetry package into one plain UTF-8 text.

Usage: make_corpus.py PACKAGE_DIR OUTPUT_FILE COLLECTION...

Every string value of the collections' JSON files (poems, titles, authors,
notes; record ids left out) is written on its own line, files and keys taken in
sorted order so the same package version always gives the same bytes.
"""
import json
import pathlib
import sys


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)
    elif isinstance(value, dict):
        for key in sorted(value):
            if key != "id":  # record ids are no text
                yield from strings(value[key])


def main():
    package, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    with output.open("w", encoding="utf-8", newline="\n") as out:
        for name in sys.argv[3:]:
            # Only the collection itself; its "error" folder holds rejected records.
            for path in sorted((package / "dist" / name).glob("*.json")):
                with path.open(encoding="utf-8") as f:
                    data = json.load(f)
                for text in strings(data):
                    line = text.replace("\r", "").replace("\n", "")
                    if line:
                        out.write(line + "\n")


if __name__ == "__main__":
    main()
