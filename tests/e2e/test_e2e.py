#!/usr/bin/python3
"""Both programs, started as a person starts them and used the way a person uses them.

    /usr/bin/python3 tests/e2e/test_e2e.py [--linux build/ProductDemo]
        [--windows build-win32/ProductDemo.exe] [--dpi 96] [--dpi 144] [unittest arguments]

The Linux program runs as it is, the Windows one as `wine ProductDemo.exe` in a Wine prefix of
its own, each on a private X display with openbox (xdesktop.py). One table of scenarios runs
against every program given, at every density given (96 and 144 dpi unless told). Each
scenario starts the program afresh, acts through X input alone and ends by closing the main
window, which must end the program with exit code 0.
"""

import argparse
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesktop  # noqa: E402
from xdesktop import (MAIN_BUTTON, MAIN_EDIT, MAIN_SIZE, MEMO_LINES, PRODUCT_DONE,  # noqa: E402
                      PRODUCT_SIZE, Program, scaled)

ICON_DIR = os.path.join(xdesktop.HERE, "..", "..", "res", "icon")
MARKER = "Q"  # typed into whatever has the focus at start; the memo's text has none

# The scenarios, shared with the web program's tests: scenarios.json says what each step does.
with open(os.path.join(xdesktop.HERE, "scenarios.json"), encoding="utf-8") as table:
    SCENARIOS = json.load(table)["scenarios"]
# The table names keys as a browser does; xdotool's names where they differ.
KEYS = {"Enter": "Return"}


def icon_pixels(size):
    """The program's icon at size, as _NET_WM_ICON holds it (ARGB), or None if it has none."""
    from PIL import Image  # only the start scenario needs it
    path = os.path.join(ICON_DIR, f"MAINICON-{size}.png")
    if not os.path.exists(path):
        return None
    with Image.open(path) as image:
        return [(a << 24) | (r << 16) | (g << 8) | b
                for r, g, b, a in image.convert("RGBA").getdata()]


def icon_difference(shown, stored):
    """The largest difference of one channel, over the pixels that are not transparent."""
    worst = 0
    for s, t in zip(shown, stored):
        if (t >> 24) < 128 and (s >> 24) < 128:
            continue
        worst = max(worst, *(abs((s >> k & 255) - (t >> k & 255)) for k in (24, 16, 8, 0)))
    return worst


class ScenarioTestCase(xdesktop.DesktopTestCase):
    PROGRAM = ""

    @classmethod
    def setUpClass(cls):
        if not cls.PROGRAM or not os.path.isfile(cls.PROGRAM):
            raise unittest.SkipTest(f"no program to test: {cls.PROGRAM!r}")
        cls.open_display("e2e-tests.")

    def run_scenario(self, steps):
        d = self.display
        # What the scenario types goes on keys before the program starts, so that it never
        # meets a keyboard map that changes under it.
        d.make_typable("".join(step[1] for step in steps if step[0] == "type"), only=True)
        self.program = Program(d, self.PROGRAM)
        self.addCleanup(self.program.kill)
        self.main = self.program.main_window()
        self.product = None
        for number, (action, *args) in enumerate(steps, 1):
            try:
                getattr(self, "step_" + action)(*args)
            except AssertionError as failure:
                # what follows a failed step would only fail after it
                where = " ".join([action] + [repr(a) for a in args])
                raise AssertionError(f"step {number} ({where}): {failure}") from None

    # --- the steps

    def step_start(self):
        d, main = self.display, self.main
        self.assertEqual(d.title(main), "FrmMain")
        self.assertEqual(d.client_size(main), scaled(MAIN_SIZE, d.scale))
        # its own taskbar entry: no owner, not skipped
        self.assertEqual(d.prop(main, "WM_TRANSIENT_FOR"), "")
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", d.states(main))
        self.check_icon(d.icons(main))
        # Typed at once, the marker lands in the memo; on a button nothing would be copied,
        # in the edit box the copy would hold its text instead of the memo's.
        memo = d.copy_text(main, keys=(MARKER, "ctrl+a", "ctrl+c"))
        self.assertEqual(memo.count(MARKER), 1, f"the marker did not reach the memo: {memo!r}")
        self.assertIn(MEMO_LINES[0], memo)
        self.assertEqual(self.program.windows(), [main])

    def check_icon(self, images):
        compared = 0
        for (width, height), shown in images.items():
            stored = icon_pixels(width) if width == height else None
            if stored is None:
                continue
            compared += 1
            self.assertLessEqual(icon_difference(shown, stored), 8,
                                 f"the {width}x{height} icon is not the program's")
        self.assertGreater(compared, 0, f"no icon of the program's sizes: {sorted(images)}")

    def step_open(self, how):
        d, main = self.display, self.main
        d.wait_active(main)
        if how == "click":
            d.click(main, MAIN_BUTTON)
        else:
            d.key(how)
        windows = self.program.wait_windows(2)
        self.assertEqual(windows[0], main)
        product = self.product = windows[1]
        self.assertEqual(d.title(product), "FrmProduct")
        self.assertEqual(d.prop(product, "WM_TRANSIENT_FOR"), f"window id # {main:#x}")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", d.states(product))
        self.assertEqual(d.client_size(product), scaled(PRODUCT_SIZE, d.scale))
        d.wait_settled(product)

    def step_active(self):
        try:
            self.display.wait_active(self.product)
        except AssertionError:
            self.fail("the window manager does not make the product window the active one: "
                      "Alt+F4 and the like still go to the main window")

    def step_away(self):
        d = self.display
        d.xdotool("windowfocus", str(d.root_window("_NET_SUPPORTING_WM_CHECK")))
        xdesktop.wait_for(lambda: d.active_window() == 0, "no window is active")

    def step_back(self, where):
        d = self.display
        window = {"product": self.product, "main": self.main}[where]
        d.click(window, (4, 4, 1, 1))  # a corner of the client area: no control there
        d.wait_active(self.product)

    def step_selected(self, text):
        self.assertEqual(self.display.copy_text(keys=("ctrl+c",)), text)

    def step_keys(self, *keys):
        self.display.key(*(KEYS.get(k, k) for k in keys))

    def step_type(self, text):
        self.display.type(text)

    def step_text(self, text):
        # The X server delivers input in order: once this copy is done, the keys before it
        # have been handled too.
        self.assertEqual(self.copy_text(), text)
        self.assertEqual(self.program.windows(), [self.main, self.product])

    def copy_text(self, window=None, edit=None):
        """The focused edit's text (or edit's in window), copied out. An empty edit copies
        nothing, so there the marker is typed at its end, copied alone and taken back."""
        d = self.display
        text = d.copy_text(window, edit, keys=("End", MARKER, "ctrl+a", "ctrl+c"))
        d.key("End", "BackSpace")
        if not text.endswith(MARKER):
            self.fail(f"the marker typed did not reach the edit: {text!r}")
        return text[:-len(MARKER)]

    def step_confirm(self, how):
        d = self.display
        if how == "mouse":
            d.click(self.product, PRODUCT_DONE)
        else:
            d.key("Tab", {"space": "space", "enter": "Return"}[how])
        self.product_gone()

    def step_close(self, how):
        if how == "close box":
            self.display.click_close_box(self.product)
        else:
            self.display.key(how)
        self.product_gone()

    def product_gone(self):
        self.program.wait_windows(1)
        self.display.wait_active(self.main)
        self.product = None

    def step_main(self, text):
        self.assertEqual(self.copy_text(self.main, MAIN_EDIT), text)

    def step_end(self, how):
        d = self.display
        d.wait_active(self.main)
        if how == "close box":
            d.click_close_box(self.main)
        else:
            d.key(how)
        self.assertEqual(self.program.wait_exit(), 0)


def scenario_test(steps):
    return lambda self: self.run_scenario(steps)


def make_test_class(kind, program, dpi):
    attributes = {"PROGRAM": os.path.abspath(program), "DPI": dpi, "WINE": kind == "Windows"}
    for name, steps in SCENARIOS.items():
        attributes["test_" + name] = scenario_test(steps)
    return type(f"{kind}At{dpi}dpi", (ScenarioTestCase,), attributes)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--linux")
    parser.add_argument("--windows")
    parser.add_argument("--dpi", type=int, action="append")
    options, rest = parser.parse_known_args()
    module = sys.modules[__name__]
    for kind, program in (("Linux", options.linux), ("Windows", options.windows)):
        if program:
            for dpi in options.dpi or (96, 144):
                cls = make_test_class(kind, program, dpi)
                setattr(module, cls.__name__, cls)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
