#!/usr/bin/env python3
"""The layout compiler as the build and the web page's generator use it: the JSON that the
build wrote for the main window holds what the text says, in the agreed shape; strings come
through JSON exactly, odd characters included; a layout that does not read fails with
"layout:line: message" and writes nothing; a wrong command line gets the usage.

  test_layoutc.py LAYOUTC FORMS_DIR MAIN_JSON MEMO_LINES
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

LAYOUTC, FORMS, MAIN_JSON, MEMO_LINES = sys.argv[1:5]
del sys.argv[1:5]

OBJECT_KEYS = ["name", "class", "line", "properties", "children"]
PROPERTY_KEYS = ["name", "line", "value"]
VALUE_KINDS = {"integer", "string", "identifier", "set", "list"}


def walk(component):
    yield component
    for child in component["children"]:
        yield from walk(child)


def compile_text(text, *options, name="sample.form"):
    with tempfile.TemporaryDirectory() as temporary:
        source = pathlib.Path(temporary, name)
        source.write_bytes(text.encode("utf-8"))
        out = pathlib.Path(temporary, "out.json")
        run = subprocess.run([LAYOUTC, *options, "--json", str(out), str(source)],
                             capture_output=True, text=True)
        return run, (out.read_bytes() if out.exists() else None), sorted(
            p.name for p in pathlib.Path(temporary).iterdir())


class MainWindowJson(unittest.TestCase):
    def setUp(self):
        self.raw = pathlib.Path(MAIN_JSON).read_bytes()
        self.root = json.loads(self.raw)

    def test_shape(self):
        for component in walk(self.root):
            self.assertEqual(list(component), OBJECT_KEYS)
            for prop in component["properties"]:
                self.assertEqual(list(prop), PROPERTY_KEYS)
                values = [prop["value"]]
                while values:
                    value = values.pop()
                    self.assertEqual(len(value), 1, value)
                    (kind, held), = value.items()
                    self.assertIn(kind, VALUE_KINDS)
                    if kind == "list":
                        values.extend(held)

    def test_objects_and_lines_are_the_texts(self):
        text = pathlib.Path(FORMS, "uFrmMain.form").read_text(encoding="utf-8").split("\n")
        # Every object of the text, in its order, at its line: depth-first is the text's order.
        expected = [(m[1], m[2], n) for n, line in enumerate(text, 1)
                    if (m := re.match(r"\s*object (\w+): (\w+)", line))]
        self.assertEqual([(c["name"], c["class"], c["line"]) for c in walk(self.root)], expected)
        for component in walk(self.root):
            for prop in component["properties"]:
                self.assertTrue(text[prop["line"] - 1].strip().startswith(prop["name"] + " ="),
                                prop)

    def test_values(self):
        by_name = {c["name"]: {p["name"]: p["value"] for p in c["properties"]}
                   for c in walk(self.root)}
        self.assertEqual(by_name["FrmMain"]["Caption"], {"string": "FrmMain"})
        self.assertEqual(by_name["FrmMain"]["Font.Height"], {"integer": -11})
        self.assertEqual(by_name["FrmMain"]["Font.Style"], {"set": []})
        self.assertEqual(by_name["FrmMain"]["Color"], {"identifier": "clBtnFace"})
        self.assertEqual(by_name["btnGetProduct"]["Caption"], {"string": "获取产品名称"})
        self.assertEqual(by_name["btnGetProduct"]["OnClick"], {"identifier": "btnGetProductClick"})
        lines = pathlib.Path(MEMO_LINES).read_text(encoding="utf-8").rstrip("\n").split("\n")
        self.assertEqual(by_name["memInfo"]["Lines"], {"list": [{"string": s} for s in lines]})
        self.assertEqual(self.raw.decode("utf-8").count("\n"), 1)  # one line, ended


class Strings(unittest.TestCase):
    def test_every_character_comes_through(self):
        run, out, _ = compile_text(
            "object A: TA\n"
            "  S = 'q\"b\\\\' + #10 + #13 + #9 + #1 + #127 + '\U0001F600' + #55296 + 'x' + #56320"
            " + #8232 + '</script>' + #0\n"
            "  L = (1 'a' [fsBold, fsItalic] Name.Dotted (-2147483648))\n"
            "end\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        raw = out.decode("utf-8")  # valid UTF-8 even with unpaired surrogates
        self.assertFalse(any(ord(c) < 0x20 for c in raw.rstrip("\n")), raw)
        props = json.loads(raw)["properties"]
        self.assertEqual(props[0]["value"]["string"],
                         'q"b\\\\\n\r\t\x01\x7f\U0001F600\ud800x\udc00\u2028</script>\x00')
        self.assertEqual(props[1]["value"], {"list": [
            {"integer": 1}, {"string": "a"}, {"set": ["fsBold", "fsItalic"]},
            {"identifier": "Name.Dotted"}, {"list": [{"integer": -2147483648}]}]})


class Failures(unittest.TestCase):
    def test_a_layout_that_does_not_read(self):
        cases = [
            ("object A: TA\n  Caption = 'open\nend\n", "bad.form:2: unterminated string"),
            ("object A: TA\n  X = 1\n  X = 2\nend\n", "bad.form:3: property 'X' is set twice"),
            ("object A: TA\n", "bad.form:2: expected a property, 'object' or 'end', found the end"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                run, out, files = compile_text(text, name="bad.form")
                self.assertEqual(run.returncode, 1)
                self.assertTrue(run.stderr.startswith(message), run.stderr)
                self.assertEqual((out, files), (None, ["bad.form"]))

    def test_usage(self):
        for args in [[], ["--json"], ["--bogus", "x.form"], ["x.form"]]:
            with self.subTest(args=args):
                run = subprocess.run([LAYOUTC, *args], capture_output=True, text=True)
                self.assertEqual(run.returncode, 2)
                self.assertIn("usage: layoutc", run.stderr)
        run = subprocess.run([LAYOUTC, "--json", "/dev/null/x", "/nonexistent.form"],
                             capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (1, "layoutc: cannot read /nonexistent.form\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
