#!/usr/bin/python3
"""The real Linux program where no display can be opened: one plain line, exit code 1.

    /usr/bin/python3 tests/x11/test_no_display.py build/ProductDemo [unittest arguments]

A user who starts the program from a text console, over ssh without X forwarding or with a
DISPLAY that has gone away reads which display is missing, and nothing else: no abort, no
core dump, no advice to reinstall.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = ""
DISPLAY_VARS = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                "XDG_SESSION_TYPE")


def unused_x_display():
    """A display number that nothing listens on."""
    for number in range(93, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise unittest.SkipTest("no unused X display number between 93 and 199")


class NoDisplayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PROGRAM or not os.access(PROGRAM, os.X_OK):
            raise unittest.SkipTest(f"no program to test: {PROGRAM!r}")
        cls.runtime = tempfile.mkdtemp(prefix="no-display.")

    @classmethod
    def tearDownClass(cls):
        os.rmdir(cls.runtime)

    def environment(self, **settings):
        env = {k: v for k, v in os.environ.items() if k not in DISPLAY_VARS}
        env.update(XDG_RUNTIME_DIR=self.runtime, **settings)
        return env

    def test_says_which_display_is_missing_and_exits_with_1(self):
        x_display = unused_x_display()
        cases = [
            ({}, "neither DISPLAY nor WAYLAND_DISPLAY is set"),
            ({"DISPLAY": x_display}, f"the X display {x_display} cannot be reached"),
            ({"QT_QPA_PLATFORM": "xcb"}, "DISPLAY is not set"),
            ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "no-such-compositor"},
             "the Wayland display no-such-compositor cannot be reached "
             f"({self.runtime}/no-such-compositor)"),
            ({"DISPLAY": x_display, "WAYLAND_DISPLAY": "no-such-compositor"},
             "the Wayland display no-such-compositor cannot be reached "
             f"({self.runtime}/no-such-compositor); the X display {x_display} cannot be reached"),
        ]
        for settings, why in cases:
            with self.subTest(**settings):
                done = subprocess.run([PROGRAM], env=self.environment(**settings),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=30)
                self.assertEqual(done.returncode, 1, "exit code (negative: killed by a signal)")
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr, f"ProductDemo: cannot open a display: {why}\n")

    def test_offscreen_still_starts_and_passes_on_what_qt_says_while_starting(self):
        # Without XDG_RUNTIME_DIR Qt warns while its application object starts; the warning
        # must still reach the user once the platform is open.
        env = self.environment(QT_QPA_PLATFORM="offscreen")
        del env["XDG_RUNTIME_DIR"]
        with tempfile.TemporaryFile() as output:
            program = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=output)
            try:
                deadline = time.monotonic() + 15
                text = ""
                while "XDG_RUNTIME_DIR not set" not in text and program.poll() is None \
                        and time.monotonic() < deadline:
                    time.sleep(0.05)
                    output.seek(0)
                    text = output.read().decode("utf-8", "replace")
                self.assertIsNone(program.poll(), f"the program ended on offscreen: {text}")
                self.assertIn("XDG_RUNTIME_DIR not set", text)
                self.assertNotIn("cannot open a display", text)
            finally:
                program.kill()
                program.wait()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
    unittest.main(verbosity=2)
