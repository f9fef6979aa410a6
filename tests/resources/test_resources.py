#!/usr/bin/python3
"""Tests for the icon generator and the resource checker.

    /usr/bin/python3 tests/resources/test_resources.py

The icon tests need Pillow; the executable tests need the mingw-w64 i686
cross tools (windres and g++-posix) and are skipped without them.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "..", "res")
sys.path.insert(0, HERE)
sys.path.insert(0, RES)

import check_resources as cr  # noqa: E402

try:
    from PIL import Image
    import make_icon
except ImportError:  # the build machine may lack Pillow
    make_icon = None

WINDRES = shutil.which("i686-w64-mingw32-windres")
CXX = shutil.which("i686-w64-mingw32-g++-posix")


def read(name, mode="rb", root=RES):
    with open(os.path.join(root, name), mode) as f:
        return f.read()


def ico_directory(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count)]
    return (reserved, kind), entries


@unittest.skipIf(make_icon is None, "Pillow is not installed")
class IconGeneratorTest(unittest.TestCase):

    def test_committed_files_are_current_and_output_is_deterministic(self):
        names = ["MAINICON.ico"] + ["icon/MAINICON-%d.png" % s for s in make_icon.PNG_SIZES]
        runs = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as out:
                make_icon.write_all(out)
                runs.append({n: read(n, root=out) for n in names})
        self.assertEqual(runs[0], runs[1], "two runs gave different bytes")
        for name in names:
            self.assertEqual(read(name), runs[0][name],
                             "%s is stale: rerun res/make_icon.py" % name)

    def test_ico_layout(self):
        data = read("MAINICON.ico")
        header, entries = ico_directory(data)
        self.assertEqual(header, (0, 1))
        self.assertEqual([e[0] or 256 for e in entries], [256, 48, 32, 24, 16])
        end = 6 + 16 * len(entries)
        for width, height, colours, reserved, planes, bpp, nbytes, offset in entries:
            size = width or 256
            self.assertEqual((height or 256, colours, reserved, planes, bpp),
                             (size, 0, 0, 1, 32))
            self.assertEqual(offset, end, "images must follow each other without gaps")
            end += nbytes
            self.assertEqual(cr.check_icon_image(size, data[offset:offset + nbytes]), [])
        self.assertEqual(end, len(data))

    def test_ico_images_decode_to_the_pngs(self):
        # Pillow's own ICO reader is independent of our writer: a swapped
        # channel order or a top-down DIB shows up as a pixel mismatch.
        for size in make_icon.ICO_SIZES:
            with self.subTest(size=size):
                with Image.open(os.path.join(RES, "MAINICON.ico")) as ico, \
                        Image.open(os.path.join(RES, "icon/MAINICON-%d.png" % size)) as png:
                    ico.size = (size, size)
                    self.assertEqual(png.mode, "RGBA")
                    self.assertEqual(ico.convert("RGBA").tobytes(), png.tobytes())

    def test_and_mask_marks_transparent_pixels_with_padded_rows(self):
        # Pillow ignores the AND mask of 32 bpp icons, so check it directly.
        for width, stride in ((1, 4), (16, 4), (24, 4), (32, 4), (33, 8), (48, 8)):
            with self.subTest(width=width):
                height = 3
                image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
                opaque = {(x, y) for y in range(height) for x in range(width)
                          if (x * 7 + y * 3) % 5 == 0}
                for x, y in opaque:
                    image.putpixel((x, y), (10, 20, 30, 128))
                dib = make_icon.dib_bytes(image)
                mask = dib[40 + width * height * 4:]
                self.assertEqual(len(mask), stride * height)
                for row in range(height):
                    y = height - 1 - row  # bottom-up
                    line = mask[row * stride:(row + 1) * stride]
                    for x in range(stride * 8):
                        bit = (line[x // 8] >> (7 - x % 8)) & 1
                        want = 0 if x >= width or (x, y) in opaque else 1
                        self.assertEqual(bit, want, "pixel (%d, %d)" % (x, y))
                # and the colour part is BGRA
                x, y = next(iter(opaque))
                pos = 40 + ((height - 1 - y) * width + x) * 4
                self.assertEqual(dib[pos:pos + 4], bytes((30, 20, 10, 128)))

    def test_artwork_fills_the_canvas_at_every_size(self):
        # Catches geometry that scales wrongly for one size and shrinks the
        # picture into a corner.
        for size in make_icon.ICO_SIZES:
            with self.subTest(size=size):
                x0, y0, x1, y1 = make_icon.render(size).getchannel("A").getbbox()
                self.assertGreaterEqual(min(x1 - x0, y1 - y0), size * 0.8)


class ManifestCheckTest(unittest.TestCase):
    MANIFEST = read("ProductDemo.manifest", "r")

    def test_committed_manifest_is_accepted(self):
        raw = read("ProductDemo.manifest")
        self.assertTrue(raw.startswith(b'<?xml version="1.0" encoding="UTF-8"'))
        raw.decode("utf-8")
        self.assertEqual(cr.manifest_problems(raw), [])

    def test_deviations_are_reported(self):
        trust_end = "</trustInfo>\n"
        cases = [
            # (what, old, new, text expected in a problem)
            ("DPI awareness added", trust_end, trust_end +
             '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
             '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">'
             'true</dpiAware></windowsSettings></application>', "unexpected element"),
            ("supportedOS list added", trust_end, trust_end +
             '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1"><application>'
             '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/></application>'
             '</compatibility>', "unexpected element"),
            ("own assemblyIdentity added", "  <dependency>",
             '<assemblyIdentity type="win32" name="ProductDemo" version="1.0.0.0"/><dependency>',
             "unexpected element"),
            ("trustInfo in the v1 namespace", 'trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"',
             "trustInfo", "trustInfo is missing"),
            ("uiAccess true", 'uiAccess="false"', 'uiAccess="true"', "uiAccess"),
            ("level requireAdministrator", 'level="asInvoker"',
             'level="requireAdministrator"', "level"),
            ("common controls 5", 'version="6.0.0.0"', 'version="5.82.0.0"', "version"),
            ("wrong key token", "6595b64144ccf1df", "6595b64144ccf1de", "publicKeyToken"),
            ("language missing", 'language="*"', "", "language is missing"),
            ("extra attribute", 'type="win32"', 'type="win32" foo="bar"',
             "unexpected attribute foo"),
            ("no manifestVersion", ' manifestVersion="1.0"', "", "manifestVersion"),
            ("text in an element", "<security>", "<security>hello", "unexpected text"),
            ("dependency twice", "  </dependency>",
             "  </dependency><dependency/>", "unexpected element"),
            ("not XML", "</assembly>", "", "well-formed"),
        ]
        for what, old, new, expected in cases:
            with self.subTest(what):
                self.assertIn(old, self.MANIFEST)
                text = self.MANIFEST.replace(old, new, 1)
                problems = cr.manifest_problems(text.encode("utf-8"))
                self.assertTrue(any(expected in p for p in problems),
                                "expected %r in %s" % (expected, problems))


def version_node(key, value=b"", children=(), kind=1, value_length=None):
    """Encode one VS_VERSIONINFO node the way resource compilers lay it out."""
    def pad(data):
        return data + b"\0" * (-len(data) % 4)
    head = pad(b"\0" * 6 + (key + "\0").encode("utf-16-le"))
    body = head + pad(value) + b"".join(pad(c) for c in children)
    if value_length is None:
        value_length = len(value) // 2 if kind == 1 else len(value)
    return struct.pack("<HHH", len(body), value_length, kind) + body[6:]


def text_node(key, value, **kw):
    return version_node(key, value.encode("utf-16-le"), **kw)


# VS_FIXEDFILEINFO of version 1.0.0.0, VS_FFI_FILEFLAGSMASK, VOS__WINDOWS32, VFT_APP.
GOOD_FIXED = struct.pack("<13I", 0xFEEF04BD, 0x10000, 0x10000, 0, 0x10000, 0,
                         0x3F, 0, 4, 1, 0, 0, 0)


def version_blob(strings=(("FileVersion", "1.0.0.0\0"), ("ProductVersion", "1.0.0.0\0")),
                 translation=b"\x09\x04\xe4\x04", fixed=GOOD_FIXED, table="040904E4"):
    """The record our .rc should compile to, with parts replaceable."""
    strings = [s if isinstance(s, bytes) else text_node(*s) for s in strings]
    return version_node("VS_VERSION_INFO", fixed, kind=0, children=[
        version_node("StringFileInfo", children=[version_node(table, children=strings)]),
        version_node("VarFileInfo", children=[
            version_node("Translation", translation, kind=0)]),
    ])


class VersionCheckTest(unittest.TestCase):
    """Version records the rc compiler would not produce from our script."""

    def test_string_values_and_layout(self):
        good = version_blob()
        self.assertEqual(cr.version_problems(good)[0], [])
        cases = [
            # (what, blob, text expected in a problem or None if it must pass)
            ("terminator not stored", version_blob(strings=[
                ("FileVersion", "1.0.0.0"), ("ProductVersion", "1.0.0.0\0")]), None),
            ("lower-case table key", version_blob(table="040904e4"), None),
            ("two terminators", version_blob(strings=[
                ("FileVersion", "1.0.0.0\0\0"), ("ProductVersion", "1.0.0.0\0")]),
             "'FileVersion' reads back as '1.0.0.0\\x00'"),
            ("text after the terminator", version_blob(strings=[
                ("FileVersion", "1.0.0.0\0"), ("ProductVersion", "1.0.0.0\0x\0")]),
             "'ProductVersion' reads back"),
            ("value length in bytes", version_blob(strings=[
                text_node("FileVersion", "1.0.0.0\0", value_length=16),
                ("ProductVersion", "1.0.0.0\0")]), "malformed"),
            ("string stored as binary", version_blob(strings=[
                text_node("FileVersion", "1.0.0.0\0", kind=0), ("ProductVersion", "1.0.0.0\0")]),
             "not stored as text"),
            ("key differs in case", version_blob(strings=[
                ("Fileversion", "1.0.0.0\0"), ("ProductVersion", "1.0.0.0\0")]),
             "unexpected string 'Fileversion'"),
            ("two translations", version_blob(translation=b"\x09\x04\xe4\x04\x09\x04\xb0\x04"),
             "Translation is 0x0409/1252, 0x0409/1200"),
            ("bad signature", version_blob(fixed=b"\0" + GOOD_FIXED[1:]), "Signature"),
            ("truncated", good[:-10], "malformed"),
        ]
        for what, blob, expected in cases:
            with self.subTest(what):
                problems = cr.version_problems(blob)[0]
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(any(expected in p for p in problems),
                                    "expected %r in %s" % (expected, problems))


@unittest.skipUnless(WINDRES and CXX, "mingw-w64 i686 cross tools are not installed")
class BuiltExecutableTest(unittest.TestCase):
    """Link small executables with variants of our .rc and check them."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="res-test-")
        src = os.path.join(cls.tmp, "main.cpp")
        with open(src, "w") as f:
            f.write("#include <windows.h>\n"
                    "int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }\n")
        cls.obj = os.path.join(cls.tmp, "main.o")
        subprocess.run([CXX, "-c", "-o", cls.obj, src], check=True)
        cls.rc = read("ProductDemo.rc", "r")
        cls.count = 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def build(self, rc_text=None, files=None, link_flags=("-mwindows",)):
        """Build an exe from rc_text (None: no resources); files go beside it."""
        type(self).count += 1
        base = os.path.join(self.tmp, "t%d" % self.count)
        objects = [self.obj]
        if rc_text is not None:
            for name, data in (files or {}).items():
                with open(os.path.join(self.tmp, name), "wb") as f:
                    f.write(data)
            with open(base + ".rc", "w") as f:
                f.write(rc_text)
            subprocess.run([WINDRES, "--include-dir", self.tmp, "--include-dir", RES,
                            "-O", "coff", "-o", base + ".res.o", base + ".rc"], check=True)
            objects.append(base + ".res.o")
        subprocess.run([CXX, "-static", *link_flags, "-o", base + ".exe", *objects], check=True)
        return base + ".exe"

    def variant(self, *replacements):
        text = self.rc
        for old, new in replacements:
            self.assertIn(old, text)
            text = text.replace(old, new, 1)
        return text

    def test_our_resources_pass_and_the_command_line_says_so(self):
        exe = self.build(self.rc, link_flags=("-mwindows", "-Wl,--dynamicbase,--nxcompat"))
        report = cr.check_file(exe)
        self.assertTrue(report.passed, [i for i in report.items if not i[1]])
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_resources.py"), exe],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        # windres lays the record out exactly like the hand-built one above,
        # so the cases in VersionCheckTest are realistic.
        pe = cr.pefile.PE(exe)
        self.assertEqual(cr.read_resources(pe)[cr.RT_VERSION][1][0][1], version_blob())
        pe.close()

    def test_faults_are_caught_in_the_right_place(self):
        manifest = read("ProductDemo.manifest")
        dpi = manifest.replace(b"</assembly>", b'<application xmlns="urn:schemas-microsoft-com:'
                               b'asm.v3"><windowsSettings/></application></assembly>')
        cases = [
            # (what, rc text or None, extra files, link flags, failing sections)
            ("no resources", None, None, None, {"resources", "icon", "manifest", "version"}),
            ("console subsystem", self.rc, None, ("-mconsole",), {"header"}),
            ("no ASLR", self.rc, None, ("-mwindows", "-Wl,--disable-dynamicbase"), {"header"}),
            ("no DEP", self.rc, None, ("-mwindows", "-Wl,--disable-nxcompat"), {"header"}),
            ("FileVersion twice",
             self.variant(('VALUE "ProductVersion", "1.0.0.0"',
                           'VALUE "ProductVersion", "1.0.0.0"\n VALUE "FileVersion", "1.0.0.0"')),
             None, None, {"version"}),
            ("version string with a blank",
             self.variant(('"ProductVersion", "1.0.0.0"', '"ProductVersion", "1.0.0.0 "')),
             None, None, {"version"}),
            ("extra string value",
             self.variant(('VALUE "ProductVersion", "1.0.0.0"',
                           'VALUE "ProductVersion", "1.0.0.0"\n VALUE "CompanyName", "X"')),
             None, None, {"version"}),
            ("string value missing",
             self.variant(('VALUE "ProductVersion", "1.0.0.0"', "")), None, None, {"version"}),
            ("second string table",
             self.variant(('BLOCK "040904E4"    // U.S. English, code page 1252\n'
                           '        BEGIN',
                           'BLOCK "040704E4"\n BEGIN\n VALUE "FileVersion", "1.0.0.0"\n END\n'
                           ' BLOCK "040904E4"\n BEGIN')),
             None, None, {"version"}),
            ("file version 1.0.0.1",
             self.variant(("FILEVERSION     1,0,0,0", "FILEVERSION 1,0,0,1")),
             None, None, {"version"}),
            ("debug flag", self.variant(("FILEFLAGS       0x0L", "FILEFLAGS 0x1L")),
             None, None, {"version"}),
            ("DLL file type", self.variant(("FILETYPE        0x1L", "FILETYPE 0x2L")),
             None, None, {"version"}),
            ("Unicode translation",
             self.variant(("0x409, 1252", "0x409, 1200")), None, None, {"version"}),
            ("manifest with DPI awareness",
             self.variant(('"ProductDemo.manifest"', '"dpi.manifest"')),
             {"dpi.manifest": dpi}, None, {"manifest"}),
            ("second manifest",
             self.rc + '\n2 24 "ProductDemo.manifest"\n', None, None, {"manifest"}),
            ("icon named differently", self.variant(("MAINICON ICON", "APPICON ICON")),
             None, None, {"icon"}),
            ("group entry says 24 bpp", self.variant(('"MAINICON.ico"', '"dir24.ico"')),
             {"dir24.ico": patch_ico(read("MAINICON.ico"), 16, "directory bpp", 24)},
             None, {"icon"}),
            ("24 bpp DIB", self.variant(('"MAINICON.ico"', '"dib24.ico"')),
             {"dib24.ico": patch_ico(read("MAINICON.ico"), 32, "dib bpp", 24)},
             None, {"icon"}),
            ("DIB height not doubled", self.variant(('"MAINICON.ico"', '"half.ico"')),
             {"half.ico": patch_ico(read("MAINICON.ico"), 48, "dib height", 48)},
             None, {"icon"}),
        ]
        if make_icon is not None:
            rendered = [(s, make_icon.render(s)) for s in make_icon.ICO_SIZES]
            cases += [
                ("icon without 24x24", self.variant(('"MAINICON.ico"', '"few.ico"')),
                 {"few.ico": make_icon.ico_bytes([r for r in rendered if r[0] != 24])},
                 None, {"icon"}),
                ("256x256 stored as DIB", self.variant(('"MAINICON.ico"', '"dib.ico"')),
                 {"dib.ico": make_icon.ico_bytes(rendered, png_sizes=())}, None, {"icon"}),
                ("48x48 stored as PNG", self.variant(('"MAINICON.ico"', '"png.ico"')),
                 {"png.ico": make_icon.ico_bytes(rendered, png_sizes=(256, 48))},
                 None, {"icon"}),
            ]
        for what, rc_text, files, flags, failing in cases:
            with self.subTest(what):
                exe = self.build(rc_text, files, flags or ("-mwindows",))
                report = cr.check_file(exe)
                self.assertEqual(report.failed_sections, failing,
                                 [i for i in report.items if not i[1]])


def patch_ico(ico, size, field, value):
    """Return ico with one field of the image of the given size changed.

    field is "directory bpp" (the bit count in the .ico directory entry),
    "dib bpp" or "dib height" (fields of the image's BITMAPINFOHEADER).
    """
    data = bytearray(ico)
    _, entries = ico_directory(data)
    index = [e[0] or 256 for e in entries].index(size)
    image = entries[index][7]
    if field == "directory bpp":
        struct.pack_into("<H", data, 6 + 16 * index + 6, value)
    elif field == "dib bpp":
        struct.pack_into("<H", data, image + 14, value)
    else:
        struct.pack_into("<i", data, image + 8, value)
    return bytes(data)


if __name__ == "__main__":
    unittest.main()
