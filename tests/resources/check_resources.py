#!/usr/bin/python3
"""Check the Windows resources and PE header of a built ProductDemo.exe.

    /usr/bin/python3 tests/resources/check_resources.py PATH/ProductDemo.exe

Needs pefile (Debian: python3-pefile). Prints one line per checked item and
a short summary, and exits with status 1 if anything is wrong:

  header    PE32 for i386, GUI subsystem, DYNAMIC_BASE and NX_COMPAT set
  icon      icon group MAINICON: 256/48/32/24/16, all 32 bpp; the 256 image
            stored as PNG, the others as 32 bpp DIBs
  manifest  RT_MANIFEST 1: exactly the common-controls v6 dependency and
            trustInfo asInvoker, nothing else (compared as an element tree)
  version   VERSIONINFO 1: fixed part, one string table 040904E4 holding only
            FileVersion and ProductVersion = "1.0.0.0", translation 0409/1252

The version resource is walked by hand rather than through pefile's
dictionaries, so duplicate keys, stray children and extra NULs in a value
are seen instead of being folded away.
"""

import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

IMAGE_FILE_MACHINE_I386 = 0x14C
PE32_MAGIC = 0x10B
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
DLLCHAR_DYNAMIC_BASE = 0x0040
DLLCHAR_NX_COMPAT = 0x0100

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

ICON_NAME = "MAINICON"
ICON_SIZES = (256, 48, 32, 24, 16)
PNG_ICON_SIZES = (256,)

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

# (tag, attributes, children) of the only manifest we accept.
EXPECTED_MANIFEST = (
    ASM_V1 + "assembly", {"manifestVersion": "1.0"}, [
        (ASM_V1 + "dependency", {}, [
            (ASM_V1 + "dependentAssembly", {}, [
                (ASM_V1 + "assemblyIdentity", {
                    "type": "win32",
                    "name": "Microsoft.Windows.Common-Controls",
                    "version": "6.0.0.0",
                    "processorArchitecture": "*",
                    "publicKeyToken": "6595b64144ccf1df",
                    "language": "*",
                }, []),
            ]),
        ]),
        (ASM_V3 + "trustInfo", {}, [
            (ASM_V3 + "security", {}, [
                (ASM_V3 + "requestedPrivileges", {}, [
                    (ASM_V3 + "requestedExecutionLevel",
                     {"level": "asInvoker", "uiAccess": "false"}, []),
                ]),
            ]),
        ]),
    ])

EXPECTED_FIXED = (
    ("Signature", 0xFEEF04BD),
    ("StrucVersion", 0x00010000),
    ("FileVersionMS", 0x00010000),
    ("FileVersionLS", 0x00000000),
    ("ProductVersionMS", 0x00010000),
    ("ProductVersionLS", 0x00000000),
    ("FileFlagsMask", 0x3F),
    ("FileFlags", 0x0),
    ("FileOS", 0x4),
    ("FileType", 0x1),
    ("FileSubtype", 0x0),
)
FIXED_FIELDS = ("Signature", "StrucVersion", "FileVersionMS", "FileVersionLS",
                "ProductVersionMS", "ProductVersionLS", "FileFlagsMask",
                "FileFlags", "FileOS", "FileType", "FileSubtype",
                "FileDateMS", "FileDateLS")
STRING_TABLE_KEY = "040904E4"
EXPECTED_STRINGS = {"FileVersion": "1.0.0.0", "ProductVersion": "1.0.0.0"}
EXPECTED_TRANSLATION = [(0x0409, 1252)]


class Report:
    """Collects check results as (section, ok, message) and summary lines."""

    def __init__(self):
        self.items = []
        self.summary = []

    def ok(self, section, message):
        self.items.append((section, True, message))

    def fail(self, section, message):
        self.items.append((section, False, message))

    def expect(self, section, condition, good, bad):
        if condition:
            self.ok(section, good)
        else:
            self.fail(section, bad)
        return condition

    @property
    def failed_sections(self):
        return {section for section, ok, _ in self.items if not ok}

    @property
    def passed(self):
        return bool(self.items) and not self.failed_sections


# --------------------------------------------------------------------------
# PE header

def check_header(pe, report):
    s = "header"
    machine = pe.FILE_HEADER.Machine
    magic = pe.OPTIONAL_HEADER.Magic
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    dllchar = pe.OPTIONAL_HEADER.DllCharacteristics
    report.expect(s, machine == IMAGE_FILE_MACHINE_I386, "machine is i386",
                  "machine is 0x%04x, expected i386 (0x014c)" % machine)
    report.expect(s, magic == PE32_MAGIC, "optional header is PE32",
                  "optional header magic is 0x%03x, expected PE32 (0x10b)" % magic)
    report.expect(s, subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, "subsystem is Windows GUI",
                  "subsystem is %d, expected Windows GUI (2)" % subsystem)
    report.expect(s, dllchar & DLLCHAR_DYNAMIC_BASE, "DYNAMIC_BASE is set",
                  "DYNAMIC_BASE is not set (DllCharacteristics 0x%04x)" % dllchar)
    report.expect(s, dllchar & DLLCHAR_NX_COMPAT, "NX_COMPAT is set",
                  "NX_COMPAT is not set (DllCharacteristics 0x%04x)" % dllchar)
    report.summary.append("PE32 %s, subsystem %d, DllCharacteristics 0x%04x"
                          % ("i386" if machine == IMAGE_FILE_MACHINE_I386 else hex(machine),
                             subsystem, dllchar))


# --------------------------------------------------------------------------
# Resource directory

def read_resources(pe):
    """Return {type id: {name or id: [(language, data bytes)]}}."""
    table = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return table
    for rtype in root.entries:
        if rtype.id is None or not hasattr(rtype, "directory"):
            continue
        names = table.setdefault(rtype.id, {})
        for entry in rtype.directory.entries:
            key = str(entry.name) if entry.name is not None else entry.id
            langs = names.setdefault(key, [])
            if not hasattr(entry, "directory"):
                continue
            for lang in entry.directory.entries:
                d = lang.data.struct
                langs.append((lang.id, pe.get_data(d.OffsetToData, d.Size)))
    return table


def single_resource(resources, rtype, name, section, report, what):
    """Return the data of the one language version of a resource, or None."""
    langs = resources.get(rtype, {}).get(name)
    if not langs:
        report.fail(section, "%s is missing" % what)
        return None
    if len(langs) != 1:
        report.fail(section, "%s exists in %d languages (%s), expected one"
                    % (what, len(langs), ", ".join(str(l) for l, _ in langs)))
        return None
    return langs[0][1]


def resource_1(resources, rtype, type_name, section, report, what):
    """Return the data of resource 1 of a type that has no other, or None."""
    ids = sorted(resources.get(rtype, {}), key=str)
    if ids and ids != [1]:
        report.fail(section, "%s resources %s, expected only 1" % (type_name, ids))
    return single_resource(resources, rtype, 1, section, report, what)


# --------------------------------------------------------------------------
# Icons

def check_icon_image(size, data):
    """Return a list of problems with one RT_ICON image of the given size."""
    problems = []
    if size in PNG_ICON_SIZES:
        if not data.startswith(PNG_SIGNATURE):
            return ["%dx%d image is not stored as PNG" % (size, size)]
        if len(data) < 33 or data[12:16] != b"IHDR":
            return ["%dx%d PNG has no IHDR chunk" % (size, size)]
        w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
        if (w, h) != (size, size):
            problems.append("%dx%d PNG is %dx%d" % (size, size, w, h))
        if (depth, colour) != (8, 6):
            problems.append("%dx%d PNG is not 8-bit RGBA (bit depth %d, colour type %d)"
                            % (size, size, depth, colour))
        return problems
    if data.startswith(PNG_SIGNATURE):
        return ["%dx%d image is PNG, expected a DIB" % (size, size)]
    if len(data) < 40:
        return ["%dx%d DIB is only %d bytes" % (size, size, len(data))]
    hsize, w, h, planes, bpp, compression = struct.unpack("<IiiHHI", data[:20])
    if hsize != 40:
        problems.append("%dx%d DIB header size is %d, expected 40 (BITMAPINFOHEADER)"
                        % (size, size, hsize))
    if (w, h) != (size, 2 * size):
        problems.append("%dx%d DIB is %dx%d, expected %dx%d (height doubled)"
                        % (size, size, w, h, size, 2 * size))
    if planes != 1:
        problems.append("%dx%d DIB has %d planes" % (size, size, planes))
    if bpp != 32:
        problems.append("%dx%d DIB has %d bits per pixel, expected 32" % (size, size, bpp))
    if compression != 0:
        problems.append("%dx%d DIB compression is %d, expected BI_RGB" % (size, size, compression))
    if not problems:
        want = 40 + size * size * 4 + ((size + 31) // 32) * 4 * size
        if len(data) != want:
            problems.append("%dx%d DIB is %d bytes, expected %d (pixels and AND mask)"
                            % (size, size, len(data), want))
    return problems


def check_icons(resources, report):
    s = "icon"
    group = single_resource(resources, RT_GROUP_ICON, ICON_NAME, s, report,
                            "icon group %s" % ICON_NAME)
    if group is None:
        return
    if len(group) < 6:
        report.fail(s, "icon group %s is truncated" % ICON_NAME)
        return
    reserved, kind, count = struct.unpack("<HHH", group[:6])
    if (reserved, kind) != (0, 1) or len(group) != 6 + 14 * count:
        report.fail(s, "icon group %s header is malformed" % ICON_NAME)
        return
    entries = [struct.unpack("<BBBBHHIH", group[6 + 14 * i:20 + 14 * i]) for i in range(count)]
    sizes = [(w or 256, h or 256) for w, h, _, _, _, _, _, _ in entries]
    report.summary.append("icon %s: %s" % (ICON_NAME, ", ".join(
        "%dx%d/%dbpp" % (w, h, e[5]) for (w, h), e in zip(sizes, entries))))
    report.expect(s, sorted(sizes, reverse=True) == [(n, n) for n in ICON_SIZES],
                  "icon group has the five sizes 256/48/32/24/16",
                  "icon group has sizes %s, expected exactly 256/48/32/24/16"
                  % "/".join("%dx%d" % wh for wh in sizes))
    for (w, h), (_, _, _, _, planes, bpp, nbytes, icon_id) in zip(sizes, entries):
        label = "%dx%d" % (w, h)
        problems = []
        if bpp != 32:
            problems.append("%s group entry says %d bpp, expected 32" % (label, bpp))
        data = single_resource(resources, RT_ICON, icon_id, s, report,
                               "RT_ICON %d (%s)" % (icon_id, label))
        if data is None:
            continue
        if len(data) != nbytes:
            problems.append("%s group entry says %d bytes, RT_ICON %d has %d"
                            % (label, nbytes, icon_id, len(data)))
        if w == h:
            problems += check_icon_image(w, data)
        for p in problems:
            report.fail(s, p)
        if not problems:
            report.ok(s, "%s: 32 bpp %s" % (label, "PNG" if data.startswith(PNG_SIGNATURE)
                                            else "DIB"))


# --------------------------------------------------------------------------
# Manifest

def element_tree(element):
    """Reduce an ElementTree element to (tag, attributes, children, text)."""
    text = "".join(t.strip() for t in [element.text or ""] + [c.tail or "" for c in element])
    return (element.tag, dict(element.attrib), [element_tree(c) for c in element], text)


def short(tag):
    return tag.rsplit("}", 1)[-1]


def diff_tree(actual, expected, path):
    """Return problems between an element_tree() result and an expected tuple."""
    tag, attrs, children, text = actual
    etag, eattrs, echildren = expected
    where = path + "/" + short(etag)
    if tag != etag:
        return ["%s: found element %s instead" % (where, tag)]
    problems = []
    for name, value in eattrs.items():
        if name not in attrs:
            problems.append("%s: attribute %s is missing" % (where, name))
        elif attrs[name] != value:
            problems.append("%s: %s=%r, expected %r" % (where, name, attrs[name], value))
    for name in attrs:
        if name not in eattrs:
            problems.append("%s: unexpected attribute %s" % (where, name))
    if text:
        problems.append("%s: unexpected text %r" % (where, text))
    remaining = list(children)
    for echild in echildren:
        match = next((c for c in remaining if c[0] == echild[0]), None)
        if match is None:
            problems.append("%s: element %s is missing" % (where, short(echild[0])))
            continue
        remaining.remove(match)
        problems += diff_tree(match, echild, where)
    for extra in remaining:
        problems.append("%s: unexpected element %s" % (where, extra[0]))
    return problems


def manifest_problems(data):
    """Return the problems of a manifest resource's bytes (empty if fine)."""
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return ["manifest is not well-formed XML: %s" % e]
    return diff_tree(element_tree(root), EXPECTED_MANIFEST, "")


def check_manifest(resources, report):
    s = "manifest"
    data = resource_1(resources, RT_MANIFEST, "RT_MANIFEST", s, report, "RT_MANIFEST 1")
    if data is None:
        return
    problems = manifest_problems(data)
    for p in problems:
        report.fail(s, p)
    if not problems:
        report.ok(s, "RT_MANIFEST 1 holds exactly common-controls 6.0.0.0 and asInvoker")
        report.summary.append("manifest: Common-Controls 6.0.0.0, asInvoker, %d bytes" % len(data))


# --------------------------------------------------------------------------
# Version information

class VersionNode:
    """One node of a VS_VERSIONINFO tree (wLength/wValueLength/wType/szKey)."""

    def __init__(self, key, kind, value_length, value, children):
        self.key = key
        self.kind = kind                  # 1 text, 0 binary
        self.value_length = value_length  # as stored (words for text, bytes for binary)
        self.value = value                # raw bytes of the value
        self.children = children


def parse_version_node(data, offset, end):
    if offset + 6 > end:
        raise ValueError("node header at %d runs past the end" % offset)
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    node_end = offset + length
    if length < 6 or node_end > end:
        raise ValueError("node at %d has bad length %d" % (offset, length))
    pos = offset + 6
    key_chars = []
    while True:
        if pos + 2 > node_end:
            raise ValueError("key at %d is not terminated" % offset)
        (ch,) = struct.unpack_from("<H", data, pos)
        pos += 2
        if ch == 0:
            break
        key_chars.append(chr(ch))
    pos = (pos + 3) & ~3
    nbytes = value_length * 2 if kind == 1 else value_length
    if pos + nbytes > node_end:
        raise ValueError("value of %r runs past its node" % "".join(key_chars))
    value = data[pos:pos + nbytes]
    pos = (pos + nbytes + 3) & ~3
    children = []
    while pos < node_end:
        child, pos = parse_version_node(data, pos, node_end)
        children.append(child)
        pos = (pos + 3) & ~3
    return VersionNode("".join(key_chars), kind, value_length, value, children), node_end


def parse_version_info(data):
    root, _ = parse_version_node(data, 0, len(data))
    return root


def text_value(node):
    """Decode a text value; a single terminating NUL is allowed, nothing more."""
    text = node.value.decode("utf-16-le", errors="replace")
    return text[:-1] if text.endswith("\0") else text


def version_problems(data):
    """Return (problems, summary) for the bytes of a VERSIONINFO resource."""
    try:
        root = parse_version_info(data)
    except ValueError as e:
        return ["version resource is malformed: %s" % e], None
    problems = []
    if root.key != "VS_VERSION_INFO":
        problems.append("root key is %r, expected 'VS_VERSION_INFO'" % root.key)
    if len(root.value) != 52:
        return problems + ["VS_FIXEDFILEINFO is %d bytes, expected 52" % len(root.value)], None
    fixed = dict(zip(FIXED_FIELDS, struct.unpack("<13I", root.value)))
    for name, want in EXPECTED_FIXED:
        if fixed[name] != want:
            problems.append("%s is 0x%x, expected 0x%x" % (name, fixed[name], want))

    blocks = {}
    for child in root.children:
        if child.key in blocks or child.key not in ("StringFileInfo", "VarFileInfo"):
            problems.append("unexpected block %r in VS_VERSION_INFO" % child.key)
        else:
            blocks[child.key] = child
    strings = {}
    sfi = blocks.get("StringFileInfo")
    if sfi is None:
        problems.append("StringFileInfo is missing")
    else:
        keys = [t.key for t in sfi.children]
        if [k.upper() for k in keys] != [STRING_TABLE_KEY]:
            problems.append("string tables %s, expected exactly one %r" % (keys, STRING_TABLE_KEY))
        for table in sfi.children:
            if table.key.upper() != STRING_TABLE_KEY:
                continue
            for entry in table.children:
                if entry.key in strings:
                    problems.append("string %r appears twice" % entry.key)
                    continue
                strings[entry.key] = text_value(entry)
                if entry.kind != 1:
                    problems.append("string %r is not stored as text" % entry.key)
            for key in strings:
                if key not in EXPECTED_STRINGS:
                    problems.append("unexpected string %r = %r" % (key, strings[key]))
            for key, want in EXPECTED_STRINGS.items():
                if key not in strings:
                    problems.append("string %r is missing" % key)
                elif strings[key] != want:
                    problems.append("string %r reads back as %r, expected %r"
                                    % (key, strings[key], want))
    vfi = blocks.get("VarFileInfo")
    translation = None
    if vfi is None:
        problems.append("VarFileInfo is missing")
    else:
        keys = [v.key for v in vfi.children]
        if keys != ["Translation"]:
            problems.append("VarFileInfo holds %s, expected only 'Translation'" % keys)
        for var in vfi.children:
            if var.key != "Translation":
                continue
            if len(var.value) % 4:
                problems.append("Translation is %d bytes, not whole pairs" % len(var.value))
                continue
            translation = [struct.unpack_from("<HH", var.value, i)
                           for i in range(0, len(var.value), 4)]
            if translation != EXPECTED_TRANSLATION:
                problems.append("Translation is %s, expected 0x0409/1252" % ", ".join(
                    "0x%04x/%d" % pair for pair in translation))
    summary = "version: file %d.%d.%d.%d, product %d.%d.%d.%d, strings %s, translation %s" % (
        fixed["FileVersionMS"] >> 16, fixed["FileVersionMS"] & 0xFFFF,
        fixed["FileVersionLS"] >> 16, fixed["FileVersionLS"] & 0xFFFF,
        fixed["ProductVersionMS"] >> 16, fixed["ProductVersionMS"] & 0xFFFF,
        fixed["ProductVersionLS"] >> 16, fixed["ProductVersionLS"] & 0xFFFF,
        ", ".join("%s=%r" % kv for kv in strings.items()) or "none",
        ", ".join("0x%04x/%d" % pair for pair in translation or []) or "none")
    return problems, summary


def check_version(resources, report):
    s = "version"
    data = resource_1(resources, RT_VERSION, "RT_VERSION", s, report, "VERSIONINFO 1")
    if data is None:
        return
    problems, summary = version_problems(data)
    for p in problems:
        report.fail(s, p)
    if not problems:
        report.ok(s, "VERSIONINFO matches (1.0.0.0, VFT_APP, VOS__WINDOWS32, 0409/1252)")
    if summary:
        report.summary.append(summary)


# --------------------------------------------------------------------------

def check_file(path):
    """Run every check on one executable and return the Report."""
    report = Report()
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except (OSError, pefile.PEFormatError) as e:
        report.fail("header", "cannot read %s as a PE file: %s" % (path, e))
        return report
    try:
        check_header(pe, report)
        resources = read_resources(pe)
        if not resources:
            report.fail("resources", "the file has no resources at all")
        check_icons(resources, report)
        check_manifest(resources, report)
        check_version(resources, report)
    finally:
        pe.close()
    return report


def main(argv):
    if len(argv) != 2:
        print("usage: %s PATH/ProductDemo.exe" % argv[0], file=sys.stderr)
        return 2
    report = check_file(argv[1])
    for section, ok, message in report.items:
        print("%-4s %-9s %s" % ("ok" if ok else "FAIL", section, message))
    print()
    print("Summary for %s:" % argv[1])
    for line in report.summary:
        print("  " + line)
    failed = sum(1 for _, ok, _ in report.items if not ok)
    if failed:
        print("%d check(s) FAILED in: %s" % (failed, ", ".join(sorted(report.failed_sections))))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
