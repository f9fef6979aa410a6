#!/usr/bin/env python3
"""Reads the hardening of the Linux program back from the built binary.

    check_hardening.py BINARY COMPILE_COMMANDS fortify|no-fortify FLAG...

The binary itself shows PIE, RELRO, immediate binding and the stack protector. The code
generation FLAGs (cmake/Hardening.cmake) of each of our translation units in it come from
its DWARF producer string; the fortify level does not appear there (it is a macro), so it
is read from the unit's compile command.
Exit status 0 when everything holds, 1 otherwise.
"""
import json
import os
import re
import shlex
import subprocess
import sys


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True, capture_output=True,
                          text=True).stdout


def compile_units(binary):
    """(file, producer) of each compile unit that has debug information."""
    units, unit = [], None
    for line in readelf("--debug-dump=info", "--dwarf-depth=1", binary).splitlines():
        if "DW_TAG_compile_unit" in line:
            unit = {}
            units.append(unit)
            continue
        m = re.search(r"DW_AT_(producer|name|comp_dir)\s*:\s*(?:\([^)]*\)\s*)*:?\s*(.*)$", line)
        if m and unit is not None:
            unit.setdefault(m.group(1), m.group(2).strip())
    return [(os.path.normpath(os.path.join(u.get("comp_dir", ""), u["name"])),
             u.get("producer", "")) for u in units if "name" in u]


def fortify_level(command):
    """The _FORTIFY_SOURCE level a compile command ends up with (last -D/-U wins), or None."""
    level, args = None, shlex.split(command)
    for i, arg in enumerate(args):
        if arg in ("-D", "-U") and i + 1 < len(args):
            arg = arg + args[i + 1]
        if arg == "-U_FORTIFY_SOURCE":
            level = None
        elif arg.startswith("-D_FORTIFY_SOURCE"):
            level = arg.partition("=")[2] or "1"
    return level


def main():
    binary, commands_file, flags = sys.argv[1], sys.argv[2], sys.argv[4:]
    fortify = sys.argv[3] == "fortify"
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failures.append(what)

    header, dynamic = readelf("-h", binary), readelf("-d", binary)
    check(re.search(r"Type:\s+DYN\b", header) is not None, "ELF type DYN")
    check(re.search(r"FLAGS_1\).*\bPIE\b", dynamic) is not None,
          "FLAGS_1 PIE (an executable, not a library)")
    check(re.search(r"\bGNU_RELRO\b", readelf("-l", binary)) is not None, "GNU_RELRO segment")
    check(re.search(r"\(FLAGS\).*\bBIND_NOW\b|FLAGS_1\).*\bNOW\b", dynamic) is not None,
          "BIND_NOW: relocations resolved at start, so RELRO covers the GOT")
    imports = {name.split("@")[0]
               for name in re.findall(r"\bUND\s+(\S+)", readelf("--dyn-syms", binary))}
    check("__stack_chk_fail" in imports, "imports __stack_chk_fail")
    chk = sorted(name for name in imports
                 if name.startswith("__") and name.endswith("_chk") and name != "__stack_chk_fail")
    # C++ copies go through __builtin_memcpy & co., which fortify leaves alone, so a program
    # without fixed-size C buffers may rightly import none of these.
    print("info  fortified libc calls imported: " + (", ".join(chk) if chk else "none"))

    with open(commands_file, encoding="utf-8") as f:
        commands = {}
        for entry in json.load(f):
            path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            command = entry.get("command") or shlex.join(entry["arguments"])
            commands.setdefault(path, []).append(command)

    source_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build_dir = os.path.dirname(os.path.abspath(commands_file))
    ours = [(path, producer) for path, producer in compile_units(binary)
            if path.startswith((source_dir + os.sep, build_dir + os.sep))]
    if not ours:
        # No debug information: go by the compile commands of our own sources instead.
        print("info  no debug information in the binary; reading the flags from " + commands_file)
        ours = [(path, None) for path in sorted(commands) if path.startswith(source_dir + os.sep)]
    for path, producer in ours:
        name = os.path.relpath(path, build_dir if path.startswith(build_dir + os.sep) else source_dir)
        cmds = commands.get(path, [])
        problems = []
        # GCC records its code generation options in each unit; otherwise ask the commands.
        gcc = producer is not None and producer.startswith("GNU ")
        for flag in flags:
            if not all(re.search(r"(^|\s)" + re.escape(flag) + r"(=\S+)?(\s|$)", f)
                       for f in ([producer] if gcc else cmds or [""])):
                problems.append("no " + flag)
        if fortify and gcc and not re.search(r"(^|\s)-O([1-3sz]|fast)?(\s|$)", producer):
            problems.append("not optimised")
        if fortify:
            levels = sorted({fortify_level(c) or "none" for c in cmds}) or ["no compile command"]
            if levels != ["2"]:
                problems.append("_FORTIFY_SOURCE " + "/".join(levels))
        check(not problems, name + (": " + ", ".join(problems) if problems else ""))
    if not fortify:
        print("info  a Debug or sanitizer build: _FORTIFY_SOURCE is not expected")

    if failures:
        print(f"{len(failures)} hardening check(s) failed for {binary}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
