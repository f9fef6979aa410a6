#!/usr/bin/python3
"""Typing Chinese into the real Linux program through an input method, as a user does.

    dbus-run-session -- /usr/bin/python3 tests/x11/test_input_method.py build/ProductDemo

fcitx5 with its pinyin engine runs on a private display (Xvfb and openbox) with a profile of
its own; the program talks to it through fcitx5's Qt 6 frontend (QT_IM_MODULE=fcitx) on this
D-Bus session. The keys are real X key presses: pinyin letters, then Space to take the first
candidate. Skipped when fcitx5, its Qt 6 frontend or the pinyin engine is not installed.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xdesktop  # noqa: E402
from xdesktop import MAIN_BUTTON, MAIN_EDIT, PRODUCT_DONE, PRODUCT_EDIT, Display, wait_for  # noqa: E402

PROGRAM = ""

# Pinyin as the input method of the only group, on from the start.
PROFILE = """\
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""
CONFIG = """\
[Behavior]
ActiveByDefault=True
ShareInputState=All
"""


def call(service, path, interface, method, args=None):
    from gi.repository import Gio, GLib  # python3-gi

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    parameters = GLib.Variant(*args) if args else None
    return bus.call_sync(service, path, interface, method, parameters, None, 0, -1,
                         None).unpack()


def fcitx5_is_on_the_bus():
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", ("(s)", ("org.fcitx.Fcitx5",)))[0]


def pinyin_is_on_for_the_focus():
    """fcitx5's state for the focused input context: 2 once the engine takes the keys."""
    controller = ("org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1")
    return call(*controller, "State")[0] == 2 and \
        call(*controller, "CurrentInputMethod")[0] == "pinyin"


class InputMethodTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        xdesktop.require_program_in_session(PROGRAM)
        missing = [t for t in xdesktop.TOOLS + ("fcitx5",) if shutil.which(t) is None]
        if not glob.glob("/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5*"):
            missing.append("fcitx5-frontend-qt6")
        if not glob.glob("/usr/lib/*/fcitx5/libpinyin.so"):
            missing.append("fcitx5-chinese-addons")
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing))
        cls.scratch = tempfile.mkdtemp(prefix="input-method-tests.")
        config = os.path.join(cls.scratch, "config", "fcitx5")
        os.makedirs(config)
        for name, text in (("profile", PROFILE), ("config", CONFIG)):
            with open(os.path.join(config, name), "w") as f:
                f.write(text)
        try:
            cls.display = Display(96, cls.scratch)
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise
        cls.display.env.update(XDG_CONFIG_HOME=os.path.join(cls.scratch, "config"),
                               XDG_DATA_HOME=os.path.join(cls.scratch, "data"),
                               QT_IM_MODULE="fcitx")
        cls.log = open(os.path.join(cls.scratch, "fcitx5.log"), "w")
        cls.fcitx5 = subprocess.Popen(["fcitx5", "--disable=notificationitem,clipboard"],
                                      env=cls.display.env, stdin=subprocess.DEVNULL,
                                      stdout=cls.log, stderr=subprocess.STDOUT)
        wait_for(fcitx5_is_on_the_bus, "fcitx5 is on the D-Bus session")

    @classmethod
    def tearDownClass(cls):
        cls.fcitx5.terminate()
        cls.fcitx5.wait(timeout=30)
        cls.log.close()
        cls.display.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_pinyin_typed_into_the_product_window_arrives_as_chinese(self):
        program = xdesktop.Program(self.display, PROGRAM)
        self.addCleanup(program.kill)
        d = self.display
        main = program.main_window()
        d.click(main, MAIN_BUTTON)
        product = next(w for w in program.wait_windows(2) if w != main)
        d.wait_active(product)
        d.click(product, PRODUCT_EDIT)
        d.key("End", "ctrl+a", "BackSpace")
        # The program's input context reaches fcitx5 over D-Bus a moment after the focus.
        wait_for(pinyin_is_on_for_the_focus, "fcitx5's pinyin takes the product edit's keys")
        d.type("shukongchechuang")
        d.key("space")  # the first candidate
        self.assertEqual(d.copy_text(product, PRODUCT_EDIT), "数控车床")
        d.click(product, PRODUCT_DONE)
        program.wait_windows(1)
        self.assertEqual(d.copy_text(main, MAIN_EDIT), "数控车床")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
    unittest.main(verbosity=2)
