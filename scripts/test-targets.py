#!/usr/bin/env python3
"""Prints the build outputs that the selected tests run, one a line, for ninja to build alone.

Reads `ctest -N --show-only=json-v1` on standard input and the build tree's outputs (from
`ninja -t targets all`) from the file named by the first argument. A test names what it runs by
path, in its command or its environment: a test program, the game, a tool, a generated folder.
Only the paths the build makes are printed; ninja brings in what they depend on."""
import json
import sys


def words(test):
    yield from test.get("command") or []
    for prop in test.get("properties", []):
        if prop.get("name") == "ENVIRONMENT":
            for entry in prop.get("value", []):
                for part in entry.split("=", 1)[-1].split(":"):
                    yield part


def main():
    build = sys.argv[2].rstrip("/") + "/"
    outputs = set()
    with open(sys.argv[1], encoding="utf-8") as listing:
        for line in listing:
            name, sep, _ = line.rpartition(": ")
            if sep:
                outputs.add(name)
    wanted = []
    for test in json.load(sys.stdin).get("tests", []):
        for word in words(test):
            if word.startswith(build) and word[len(build):] in outputs and word[len(build):] not in wanted:
                wanted.append(word[len(build):])
    print("\n".join(wanted))


if __name__ == "__main__":
    main()
