#!/usr/bin/python3
"""The real Linux program as a screen reader meets it: through AT-SPI.

    dbus-run-session -- /usr/bin/python3 tests/a11y/test_a11y.py build/ProductDemo --platform xcb
    dbus-run-session -- /usr/bin/python3 tests/a11y/test_a11y.py build/ProductDemo --platform wayland

The program runs on a display of its own (xcb: Xvfb and openbox from tests/env/display.sh;
wayland: a headless weston with a private XDG_RUNTIME_DIR) with the AT-SPI bus of this
D-Bus session. The tests read the tree that Orca would read (roles, names, "labelled by",
text) and act through accessibility actions alone: press, set an edit's text. Headless weston
has no seat, so nothing is ever activated there; nothing here waits for that.

Extra arguments go to unittest.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

# pyatspi calls libatspi's older names; that is its business, not this test's.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xdesktop import (FIRST_TEXT, MEMO_LINES, OFFERED_NAME, Display,  # noqa: E402
                      require_program_in_session, wait_for)

PROGRAM = ""
PLATFORM = "xcb"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def start_accessibility_bus(scratch):
    """The AT-SPI bus of this D-Bus session, as a desktop session starts it.

    The launcher puts the bus's socket in XDG_RUNTIME_DIR (else ~/.cache): a folder of its
    own, so that tests running side by side each keep their bus. Clients ask the session bus
    for the address.
    """
    from gi.repository import Gio, GLib  # python3-gi comes with python3-pyatspi

    runtime = os.path.join(scratch, "a11y-runtime")
    os.makedirs(runtime, mode=0o700)
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def up():
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "NameHasOwner",
                              GLib.Variant("(s)", ("org.a11y.Bus",)), None, 0, -1, None)
        return reply.unpack()[0]

    wait_for(up, "the AT-SPI bus is up")
    return launcher


class Weston:
    """A headless weston with a socket of its own in a private XDG_RUNTIME_DIR."""

    def __init__(self, scratch):
        self.runtime = os.path.join(scratch, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.socket = "productdemo-test"
        self.log = open(os.path.join(scratch, "weston.log"), "w")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        path = os.path.join(self.runtime, self.socket)
        wait_for(lambda: os.path.exists(path) or self.process.poll() is not None,
                 "weston has made its socket")
        if self.process.poll() is not None:
            raise RuntimeError("weston did not start: " + open(self.log.name).read())
        self.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                        QT_QPA_PLATFORM="wayland")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Program:
    """One run of the program; its output goes to a file, so that a test can read it."""

    def __init__(self, env, scratch, extra_env=None):
        self.output = tempfile.NamedTemporaryFile(dir=scratch, prefix="program.", delete=False)
        env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(extra_env or {}))
        self.process = subprocess.Popen([PROGRAM], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def text(self):
        self.output.flush()
        with open(self.output.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()


# --- reading the tree


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def role(node):
    return node.getRoleName()


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def labelled_by(node):
    import pyatspi

    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def showing(node):
    import pyatspi

    return node.getState().contains(pyatspi.STATE_SHOWING)


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{role(node)} {node.name!r} offers no Press action: {names}"
    action.doAction(names.index("Press"))


class AccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_program_in_session(PROGRAM)
        needed = [BUS_LAUNCHER] + (["weston"] if PLATFORM == "wayland" else ["Xvfb", "openbox"])
        missing = [t for t in needed if shutil.which(t) is None]
        try:
            import pyatspi  # noqa: F401
        except ImportError:
            missing.append("python3-pyatspi")
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing))
        cls.scratch = tempfile.mkdtemp(prefix="a11y-tests.")
        cls.launcher = start_accessibility_bus(cls.scratch)
        if PLATFORM == "wayland":
            cls.display = Weston(cls.scratch)
        else:
            cls.display = Display(96, cls.scratch)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        cls.launcher.terminate()
        cls.launcher.wait()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def start(self, extra_env=None):
        import pyatspi

        program = Program(self.display.env, self.scratch, extra_env)
        self.addCleanup(program.kill)

        def application():
            if program.process.poll() is not None:
                self.fail(f"the program ended ({program.process.returncode}): {program.text()}")
            desktop = pyatspi.Registry.getDesktop(0)
            return next((a for a in children(desktop) if a.get_process_id() == program.process.pid
                         and any(role(w) == "frame" and showing(w) for w in children(a))), None)

        program.application = wait_for(application, "the program's main window on the AT-SPI bus")
        return program

    def windows(self, program):
        """The program's windows on screen, {caption: node}."""
        return {w.name: w for w in children(program.application) if showing(w)}

    def window(self, program, caption, window_role):
        node = wait_for(lambda: self.windows(program).get(caption),
                        f"a window {caption!r} on the AT-SPI bus")
        self.assertEqual(role(node), window_role, f"role of the window {caption!r}")
        return node

    def control(self, window, control_role, name):
        found = [c for c in children(window) if role(c) == control_role and c.name == name]
        self.assertEqual(len(found), 1, f"one {control_role} named {name!r} in {window.name!r}; "
                         f"the window has {[(role(c), c.name) for c in children(window)]}")
        return found[0]

    def open_product(self, program, main):
        press(self.control(main, "push button", "获取产品名称"))
        return self.window(program, "FrmProduct", "dialog")

    def request(self, program, main, name):
        """One whole request through accessibility actions; returns the main edit's text."""
        product = self.open_product(program, main)
        edit = self.control(product, "text", "请输入产品名称：")
        self.assertEqual(text_of(edit), OFFERED_NAME)
        edit.queryEditableText().setTextContents(name)
        self.assertEqual(text_of(edit), name)
        press(self.control(product, "push button", "确定"))
        wait_for(lambda: "FrmProduct" not in self.windows(program), "the product window has gone")
        return text_of(self.control(main, "text", "产品名称："))

    # --- the tests

    def test_windows_and_controls_have_the_roles_and_names_a_screen_reader_announces(self):
        program = self.start()
        main = self.window(program, "FrmMain", "frame")
        self.assertEqual(len(self.windows(program)), 1, "only the main window at start")
        self.assertEqual([(role(c), c.name) for c in children(main)], [
            ("label", "产品名称："),
            ("text", ""),  # the memo: read by its lines, below
            ("push button", "获取产品名称"),
            ("text", "产品名称："),
        ])
        memo = children(main)[1]
        self.assertEqual(text_of(memo).split("\n"), MEMO_LINES)
        edit = self.control(main, "text", "产品名称：")
        self.assertEqual(labelled_by(edit), ["产品名称："])
        self.assertEqual(text_of(edit), FIRST_TEXT)

        product = self.open_product(program, main)
        self.assertEqual([(role(c), c.name) for c in children(product)], [
            ("label", "请输入产品名称："),
            ("text", "请输入产品名称："),
            ("push button", "确定"),
        ])
        self.assertEqual(labelled_by(self.control(product, "text", "请输入产品名称：")),
                         ["请输入产品名称："])

    def test_requests_through_accessibility_actions_alone(self):
        # WAYLAND_DEBUG shows what the program asks of the compositor; on X11 it is unused.
        program = self.start({"WAYLAND_DEBUG": "client"} if PLATFORM == "wayland" else None)
        main = self.window(program, "FrmMain", "frame")
        names = ["车床 A-1", "", "  spaces kept  ", "数控车床002"] + [f"第{i}号" for i in range(6)]
        for name in names:
            with self.subTest(name=name):
                self.assertEqual(self.request(program, main, name), name)
        # a fresh product window each time, offering the default again
        product = self.open_product(program, main)
        self.assertEqual(text_of(self.control(product, "text", "请输入产品名称：")), OFFERED_NAME)
        press(self.control(product, "push button", "确定"))
        wait_for(lambda: "FrmProduct" not in self.windows(program), "the product window has gone")
        self.assertEqual(text_of(self.control(main, "text", "产品名称：")), OFFERED_NAME)

        if PLATFORM == "wayland":
            self.check_wayland_output(program.text(), len(names) + 1)

    def check_wayland_output(self, output, opened):
        """The product window is parented to the main window each time; nothing else said."""
        lines = output.splitlines()
        protocol = [line for line in lines if line.startswith("[")]
        said = [line for line in lines if not line.startswith("[")]
        self.assertEqual(said, [], "the program printed something on Wayland")
        titles = {}  # toplevel object id: its title
        parents = []  # (child title, parent title) per set_parent
        pending = []  # set_parent before the child's title is known
        for line in protocol:
            if "xdg_toplevel@" not in line or "->" not in line:
                continue
            call = line.split("->", 1)[1].strip()
            obj, _, rest = call.partition(".")
            if rest.startswith("set_title("):
                titles[obj] = rest[len('set_title("'):-2]
                for child, parent in [p for p in pending if p[0] == obj]:
                    parents.append((titles[obj], titles.get(parent)))
                    pending.remove((child, parent))
            elif rest.startswith("set_parent(") and "nil" not in rest:
                pending.append((obj, rest[len("set_parent("):-1]))
            elif rest.startswith("destroy("):
                titles.pop(obj, None)
        self.assertEqual(parents, [("FrmProduct", "FrmMain")] * opened,
                         "each product window's xdg_toplevel.set_parent is the main window")


def main():
    global PROGRAM, PLATFORM
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--platform", choices=("xcb", "wayland"), default="xcb")
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.program)
    PLATFORM = args.platform
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
