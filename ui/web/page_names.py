#!/usr/bin/env python3
"""Writes the numbers that the page shares with the program, read from the C++ enums that
define them, as a script that runs before the page's (emcc --pre-js): WebDom.js then knows
each one by the enumerator's name, and no number is written twice.

    page_names.py OUTPUT HEADER:ENUM:PREFIX...

Each enumerator E of ENUM (in HEADER) becomes PDNames.<PREFIX><E>, without a lower-case
prefix of E's own (TColor's clBtnFace is kColorBtnFace). An enumerator without a value follows
the one before it, as in C++; a value that is no plain number, or an enum not found, fails the
build.
"""
import re
import sys


def enumerators(header, name):
    with open(header, encoding="utf-8") as f:
        source = re.sub(r"//[^\n]*", "", f.read())
    match = re.search(r"\benum\s+(?:class\s+)?" + re.escape(name) + r"\b[^{;]*\{(.*?)\}", source,
                      re.S)
    if match is None:
        raise SystemExit(f"{header}: no enum {name}")
    values = []
    value = -1
    for item in filter(None, (part.strip() for part in match.group(1).split(","))):
        enumerator, _, given = (part.strip() for part in item.partition("="))
        if given:
            if not re.fullmatch(r"-?(0x[0-9a-fA-F]+|\d+)", given):
                raise SystemExit(f"{header}: {name}::{enumerator} = {given} is no plain number")
            value = int(given, 0)
        else:
            value += 1
        values.append((enumerator, value))
    return values


def main(output, *specs):
    names = {}
    for spec in specs:
        header, enum, prefix = spec.split(":")
        for enumerator, value in enumerators(header, enum):
            name = prefix + re.sub(r"^[a-z]+(?=[A-Z])", "", enumerator)
            if name in names:
                raise SystemExit(f"{header}: {enum}::{enumerator} gives {name} a second time")
            names[name] = value
    table = ", ".join(f"{name}: {value}" for name, value in names.items())
    script = ("// Made by ui/web/page_names.py from the program's enums.\n"
              f"var PDNames = {{{table}}};\n")
    with open(output, "w", encoding="utf-8") as f:
        f.write(script)


if __name__ == "__main__":
    main(*sys.argv[1:])
