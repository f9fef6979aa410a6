#!/usr/bin/python3
"""The window system going away under the running Linux program: one line, exit code 1.

    /usr/bin/python3 tests/x11/test_display_gone.py build/tests/display_gone_probe \
        [X11Test|WaylandTest] [unittest arguments]

A user who logs out, or whose remote session drops, must not get a crash report: in each
state of the program (the main window alone, the product window open, an error box shown) the
program says which display it lost, in one line, and exits with 1, never by a signal. Each
case gets a server of its own: Xvfb with openbox (tests/env/display.sh), killed, or the
program's connection to it killed by xkill; or a headless weston, killed.

The program is display_gone_probe: the program's own forms and Run, which it brings into the
state (clicking as the window system would) and then prints "ready". Its "exit" state calls
exit() inside the modal loop: that ends the program with that code, and nothing more.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ENV_DIR = os.path.join(HERE, "..", "env")
PROBE = ""
WAIT = 20.0
STATES = ("main", "product", "errorbox")


def wait_for(probe, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while not (value := probe()):
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout:.0f} s still not: {what}")
        time.sleep(0.05)
    return value


class XServer:
    """Xvfb and openbox of display.sh, whose server can be killed from here."""

    def __init__(self):
        script = r'''
            source "$1/display.sh" || exit 1
            display_start >&2 || exit 1
            printf '%s %s\n' "$DISPLAY" "$DISPLAY_XVFB_PID"
            read -r _
            display_stop
        '''
        self.session = subprocess.Popen(["bash", "-c", script, "display-gone", ENV_DIR],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.display, _, pid = self.session.stdout.readline().strip().partition(" ")
        if not self.display.startswith(":"):
            self.session.wait()
            raise RuntimeError("the display did not start (see the messages above)")
        self.server = int(pid)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WAYLAND")}
        self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.lost = f"the connection to the X display {self.display} was lost"

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True,
                              timeout=WAIT).stdout

    def newest_window(self, pid):
        """The program's window that the window manager listed last (the one on top)."""
        listed = self.run("xprop", "-root", "_NET_CLIENT_LIST").partition("#")[2]
        for window in reversed([w.strip() for w in listed.split(",") if w.strip()]):
            if self.run("xprop", "-id", window, "_NET_WM_PID").split("=")[-1].strip() == str(pid):
                return window
        raise AssertionError(f"no window of process {pid} on {self.display}")

    def kill_server(self):
        os.kill(self.server, signal.SIGKILL)

    def close(self):
        if self.session.poll() is None:
            self.session.stdin.close()
            self.session.wait(timeout=30)
        self.session.stdout.close()


class Weston:
    """A headless weston with a socket of its own."""

    def __init__(self, scratch):
        runtime = tempfile.mkdtemp(prefix="runtime.", dir=scratch)
        socket = "display-gone"
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = runtime
        self.log = os.path.join(runtime, "weston.log")
        with open(self.log, "w") as log:
            self.server = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", f"--socket={socket}",
                 "--idle-time=0"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)
        wait_for(lambda: os.path.exists(os.path.join(runtime, socket)) or
                 self.server.poll() is not None, "weston has made its socket")
        if self.server.poll() is not None:
            raise RuntimeError("weston did not start: " + open(self.log).read())
        self.env = dict(env, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")
        self.lost = f"the connection to the Wayland display {socket} was lost"

    def kill_server(self):
        self.server.kill()
        self.server.wait()

    def close(self):
        if self.server.poll() is None:
            self.kill_server()


class DisplayGoneCase(unittest.TestCase):
    def setUp(self):
        if not PROBE or not os.access(PROBE, os.X_OK):
            self.skipTest(f"no program to test: {PROBE!r}")
        self.scratch = tempfile.mkdtemp(prefix="display-gone.")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def start(self, server, state):
        """The probe on `server`, once it has reached `state`."""
        runtime = tempfile.mkdtemp(prefix="runtime.", dir=self.scratch)
        env = dict(server.env, XDG_RUNTIME_DIR=server.env.get("XDG_RUNTIME_DIR", runtime))
        err = open(os.path.join(self.scratch, f"{state}.err"), "w+")
        self.addCleanup(err.close)
        program = subprocess.Popen([PROBE, state], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=err, text=True)
        self.addCleanup(program.stdout.close)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))
        line = program.stdout.readline().strip()
        self.assertEqual(line, "ready", f"the program did not reach {state}")
        program.errors = err
        return program

    def assert_ends_with_one_line(self, program, server):
        try:
            code = program.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {WAIT:.0f} s after the display went")
        program.errors.seek(0)
        errors = program.errors.read()
        how = f"was killed by {signal.Signals(-code).name}" if code < 0 else f"exited with {code}"
        self.assertEqual(code, 1, f"the program {how}; it said:\n{errors}")
        self.assertEqual(errors, f"display_gone_probe: {server.lost}\n")

    def server_gone(self, make_server, state):
        server = make_server()
        self.addCleanup(server.close)
        program = self.start(server, state)
        server.kill_server()
        self.assert_ends_with_one_line(program, server)


class X11Test(DisplayGoneCase):
    def test_x_server_killed_in_each_state(self):
        for state in STATES:
            with self.subTest(state=state):
                self.server_gone(XServer, state)

    def test_connection_killed_by_xkill_in_each_state(self):
        for state in STATES:
            with self.subTest(state=state):
                server = XServer()
                self.addCleanup(server.close)
                program = self.start(server, state)
                server.run("xkill", "-id", server.newest_window(program.pid))
                self.assert_ends_with_one_line(program, server)

    def test_exit_inside_the_modal_loop_ends_with_its_code(self):
        server = XServer()
        self.addCleanup(server.close)
        program = subprocess.Popen([PROBE, "exit"], env=server.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        _, errors = program.communicate(timeout=WAIT)
        self.assertEqual(program.returncode, 3, errors)


class WaylandTest(DisplayGoneCase):
    def test_compositor_killed_in_each_state(self):
        if shutil.which("weston") is None:
            self.skipTest("weston is not installed")
        for state in STATES:
            with self.subTest(state=state):
                self.server_gone(lambda: Weston(self.scratch), state)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-") and os.path.isfile(sys.argv[1]):
        PROBE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
