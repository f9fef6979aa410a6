"""Where the bytes of a linked Windows program go, from the GNU linker's map file (-Wl,-Map):
the sections that the file carries (code, data, read-only data, unwind tables, imports, TLS,
resources), summed by the library or object that brought them in.

   sizes.py NAME=PROGRAM.map [NAME=PROGRAM.map ...]    prints a Markdown table, KB each
"""
import re
import sys

# Output sections that take room in the file; debug sections are stripped, .bss takes none.
KEPT = (".text", ".data", ".rdata", ".eh_frame", ".idata", ".tls", ".rsrc", ".CRT", ".pdata",
        ".xdata", ".edata")


def group(path):
    """The part of the program that an input file belongs to."""
    name = path.rsplit("/", 1)[-1]
    archive = re.match(r"(lib[^(]+)\.a\(([^)]*)\)", name)
    if archive:
        lib, member = archive.groups()
        if lib in ("libstdc++", "libsupc++"):
            return "libstdc++"
        if lib in ("libwinpthread", "libpthread"):
            return "winpthread"
        if lib in ("libgcc", "libgcc_eh"):
            return "libgcc"
        if lib in ("libmingw32", "libmingwex", "libmoldname", "libmingwthrd"):
            return "mingw C runtime"
        if lib == "libui_core":
            return "ours: the layer's core"
        if lib == "libforms":
            return "ours: the forms"
        if lib == "libtest_support":
            return "ours: the tests' driver"
        if re.search(r"s\d+\.o$", member) or lib not in ("libmsvcrt",):
            return "import stubs (the DLLs' entry points)"
        return "mingw C runtime"
    if not re.search(r"\.(o|obj|res)$", name):
        return None  # the linker's own fill
    if "/ui_backend.dir/" in path:
        return "ours: the Win32 backend"
    if name.endswith((".rc.res", ".res", ".rc.obj")):
        return "resources (icon, manifest, version)"
    if "CMakeFiles/" in path:
        return "the program's own objects"
    if re.search(r"crt[^/]*\.o$|/lib/[^/]*\.o$", path):
        return "mingw C runtime"
    return "other: " + name


def sizes(map_path):
    found = {}
    section = None
    pending = None  # an input section's name on a line of its own; its numbers follow
    started = False
    with open(map_path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            out = re.match(r"^(\.[\w.$]+)\s", line + " ")
            if out and not line.startswith(" "):
                section = out.group(1) if out.group(1) in KEPT else None
                continue
            if section is None:
                continue
            m = re.match(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                size, path = int(m.group(3), 16), m.group(4)
            else:
                m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
                if not (m and pending):
                    pending = re.match(r"^ (\S+)$", line) is not None
                    continue
                size, path = int(m.group(2), 16), m.group(3)
            pending = False
            key = group(path.strip())
            if size and key:
                found[key] = found.get(key, 0) + size
    return found


def main():
    programs = [arg.split("=", 1) for arg in sys.argv[1:]]
    tables = [(name, sizes(path)) for name, path in programs]
    keys = sorted({k for _, t in tables for k in t}, key=lambda k: -max(t.get(k, 0) for _, t in tables))
    print("| part (bytes of code, data, unwind tables, imports, resources) | "
          + " | ".join(name for name, _ in tables) + " |")
    print("|---|" + "---|" * len(tables))
    for key in keys:
        print(f"| {key} | " + " | ".join(f"{t.get(key, 0) / 1000:.1f} KB" for _, t in tables) + " |")
    print("| sum (the file adds headers, relocations and alignment) | "
          + " | ".join(f"{sum(t.values()) / 1000:.1f} KB" for _, t in tables) + " |")


main()
