#!/usr/bin/python3
"""The real Linux program on a real X server and window manager, driven from outside.

    /usr/bin/python3 tests/x11/test_x11.py build/ProductDemo [unittest arguments]

Every test class starts displays of its own (tests/env/display.sh: Xvfb and openbox), runs
build/ProductDemo on them, acts the way a user does (xdotool moves the pointer, clicks and
types through XTest; Alt+F4 is the window manager's) and looks at what the window manager
and the program publish (xprop, xwininfo). Text is read back through the clipboard, the way
a user would copy it out. The display and those actions are tests/e2e/xdesktop.py's, shared
with the end-to-end tests of both programs.

Screenshots go to $X11_TEST_OUTPUT (default: x11-screenshots beside the program).
"""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xdesktop  # noqa: E402  the X display, the user's actions and what the user sees
from xdesktop import (FIRST_TEXT, MAIN_BUTTON, MAIN_EDIT, MAIN_SIZE, OFFERED_NAME,  # noqa: E402
                      PRODUCT_DONE, PRODUCT_EDIT, PRODUCT_SIZE, centre)

PROGRAM = os.environ.get("PRODUCTDEMO", "")
OUTPUT = os.environ.get("X11_TEST_OUTPUT", "")  # default: x11-screenshots beside the program


class Program(xdesktop.Program):
    """One run of build/ProductDemo on a display."""

    def __init__(self, display):
        super().__init__(display, PROGRAM)


def screenshot(display, window, name):
    folder = OUTPUT or os.path.join(os.path.dirname(PROGRAM), "x11-screenshots")
    return display.screenshot(os.path.join(folder, name), window)


class X11TestCase(xdesktop.DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        if not PROGRAM or not os.access(PROGRAM, os.X_OK):
            raise unittest.SkipTest(f"no program to test: {PROGRAM!r} (pass build/ProductDemo)")
        cls.open_display("x11-tests.")

    def start(self):
        program = Program(self.display)
        self.addCleanup(program.kill)
        return program

    def open_product(self, program, main):
        """Clicks the main window's button and waits for the product window to be active."""
        self.display.click(main, MAIN_BUTTON)
        windows = program.wait_windows(2)
        product = next(w for w in windows if w != main)
        self.display.wait_active(product)
        return product

    def enter_name(self, product, name):
        """Replaces the product window's text by name, and makes sure it arrived.

        Right after the keyboard map has changed (make_typable) the program may still read a
        key with the old map. That is the typing, not the program: type again until the edit
        box holds the name, so that what follows tests what the program does with it.
        """
        for _ in range(3):
            self.display.click(product, PRODUCT_EDIT)
            self.display.key("End", "ctrl+a")
            self.display.type(name)
            if self.display.copy_text(product, PRODUCT_EDIT) == name:
                return
        self.fail(f"could not type {name!r} into the product window")


class StartupTest(X11TestCase):
    def test_one_main_window_with_its_own_taskbar_entry_and_icon(self):
        program = self.start()
        main = program.main_window()
        d = self.display
        self.assertEqual(d.title(main), "FrmMain")
        self.assertIn('"ProductDemo"', d.prop(main, "WM_CLASS"))
        self.assertEqual(d.client_size(main), MAIN_SIZE)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", d.states(main))
        self.assertEqual(d.prop(main, "WM_TRANSIENT_FOR"), "")
        sizes = d.icon_sizes(main)
        for size in (16, 24, 32, 48, 256):
            self.assertIn((size, size), sizes)
        # still one window once the start-up is over: the product window is made on demand
        self.assertEqual(program.windows(), [main])


class ProductWindowTest(X11TestCase):
    def test_opens_owned_and_modal_and_blocks_the_main_window(self):
        program = self.start()
        main = program.main_window()
        product = self.open_product(program, main)
        d = self.display
        self.assertEqual(d.title(product), "FrmProduct")
        self.assertEqual(d.prop(product, "WM_TRANSIENT_FOR"), f"window id # {main:#x}")
        self.assertLessEqual({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MODAL"},
                             d.states(product))
        self.assertEqual(d.client_size(product), PRODUCT_SIZE)
        self.assertEqual(d.copy_text(product, PRODUCT_EDIT), OFFERED_NAME)

        # The main window's button while the product window is up: no second product window,
        # and the product window stays in front. The product window is first moved out of the
        # way, as a user would drag it, so that the click lands on the main window's button.
        d.xdotool("windowmove", "--sync", str(product), "0", "0")
        left, _, width, _ = d.geometry(product)
        self.assertLess(left + width, d.geometry(main)[0] + centre(MAIN_BUTTON)[0],
                        "the product window still covers the main window's button")
        d.click(main, MAIN_BUTTON)
        # Keys alone from here (a click would raise the window it hits). The X server delivers
        # input in order: once the copy is done, the click has been handled too.
        self.assertEqual(d.copy_text(product), OFFERED_NAME)
        self.assertEqual(program.windows(), [main, product])
        self.assertEqual(d.active_window(), product)
        stacking = d.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        self.assertLess(stacking.index(f"{main:#x}"), stacking.index(f"{product:#x}"),
                        "the main window came in front of the product window")

    def test_confirm_passes_the_name_back(self):
        # typed (None: confirm what is offered), then what the main window shows
        cases = [(None, OFFERED_NAME), ("ABC车床", "ABC车床"), ("Lathe 7", "Lathe 7")]
        d = self.display
        for typed, shown in cases:
            with self.subTest(typed=typed):
                program = self.start()
                main = program.main_window()
                product = self.open_product(program, main)
                if typed is not None:
                    self.enter_name(product, typed)
                d.click(product, PRODUCT_DONE)
                program.wait_windows(1)
                d.wait_active(main)
                self.assertEqual(d.copy_text(main, MAIN_EDIT), shown)
                program.kill()

    def test_each_request_gets_a_fresh_product_window(self):
        program = self.start()
        main = program.main_window()
        d = self.display
        for name in ("车床一号", "车床二号"):
            product = self.open_product(program, main)
            # what was typed last time is not offered again
            self.assertEqual(d.copy_text(product, PRODUCT_EDIT), OFFERED_NAME)
            self.enter_name(product, name)
            d.click(product, PRODUCT_DONE)
            program.wait_windows(1)
            self.assertEqual(d.copy_text(main, MAIN_EDIT), name)
        # The product windows left the main window's controls as they were, drawn inside it:
        # none became an X window of its own (each would then be painted and flushed apart).
        tree = d.run("xwininfo", "-children", "-id", str(main))
        self.assertIn(" 0 children.", tree)

    def test_alt_f4_closes_without_passing_anything_and_esc_does_not_close(self):
        program = self.start()
        main = program.main_window()
        d = self.display
        product = self.open_product(program, main)
        self.enter_name(product, "不要这个")
        d.key("Escape")
        # the window is still there and still holds the text after Esc has been handled
        self.assertEqual(d.copy_text(product), "不要这个")
        self.assertEqual(program.windows(), [main, product])
        d.key("alt+F4")
        program.wait_windows(1)
        d.wait_active(main)
        self.assertEqual(d.copy_text(main, MAIN_EDIT), FIRST_TEXT)
        # and the button still works afterwards
        product = self.open_product(program, main)
        d.click(product, PRODUCT_DONE)
        program.wait_windows(1)
        self.assertEqual(d.copy_text(main, MAIN_EDIT), OFFERED_NAME)


class DensityTest(X11TestCase):
    DPI = 144

    def test_windows_and_controls_scale_once(self):
        program = self.start()
        main = program.main_window()
        d = self.display
        self.assertEqual(d.client_size(main), (417, 585))
        screenshot(d, main, "FrmMain-144dpi.png")
        # the clicks land at 1.5 times the stored positions: the controls moved with the window
        product = self.open_product(program, main)
        self.assertEqual(d.client_size(product), (461, 396))
        screenshot(d, product, "FrmProduct-144dpi.png")
        self.enter_name(product, "车床144")
        d.click(product, PRODUCT_DONE)
        program.wait_windows(1)
        self.assertEqual(d.copy_text(main, MAIN_EDIT), "车床144")


class EndTest(X11TestCase):
    def close_with_alt_f4(self, program, main):
        self.display.wait_active(main)
        self.display.key("alt+F4")
        code = program.wait_exit()
        how = f"was killed by {signal.Signals(-code).name}" if code < 0 else f"exited with {code}"
        self.assertEqual(code, 0, f"the program {how}")

    def test_alt_f4_on_the_main_window_ends_the_program(self):
        program = self.start()
        self.close_with_alt_f4(program, program.main_window())

    def test_ends_cleanly_after_product_windows_came_and_went(self):
        program = self.start()
        main = program.main_window()
        product = self.open_product(program, main)
        self.display.click(product, PRODUCT_DONE)
        program.wait_windows(1)
        self.open_product(program, main)
        self.display.key("alt+F4")
        program.wait_windows(1)
        self.close_with_alt_f4(program, main)

    def test_two_instances_end_independently(self):
        first, second = self.start(), self.start()
        first_main = first.wait_windows(1)[0]
        second_main = second.wait_windows(1)[0]
        d = self.display
        self.assertNotEqual(first_main, second_main)
        for window in (first_main, second_main):
            self.assertEqual(d.title(window), "FrmMain")
        # the user picks the first one (a taskbar does this) and closes it
        d.xdotool("windowactivate", "--sync", str(first_main))
        self.close_with_alt_f4(first, first_main)
        self.assertIsNone(second.process.poll())
        self.assertEqual(second.windows(), [second_main])
        # the one left over still answers and closes the same way
        self.assertEqual(d.copy_text(second_main, MAIN_EDIT), FIRST_TEXT)
        self.close_with_alt_f4(second, second_main)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
