#!/usr/bin/python3
"""The window system going away under the running program: one line, exit code 1.

    /usr/bin/python3 tests/x11/test_display_gone.py build/tests/display_gone_probe \
        [X11Test|WaylandTest] [unittest arguments]
    /usr/bin/python3 tests/x11/test_display_gone.py build-win32/tests/display_gone_probe.exe \
        WineTest [unittest arguments]

A user who logs out, or whose remote session drops, must not get a crash report: in each
state of the program (the main window alone, the product window open, an error box shown) the
program says which display it lost, in one line, and exits with 1, never by a signal. Each
case gets a server of its own: Xvfb with openbox (tests/env/display.sh), killed, or the
program's connection to it killed by xkill; or a headless weston, killed.

The program is display_gone_probe: the program's own forms and Run, which it brings into the
state (clicking as the window system would) and then prints "ready". Its "exit" state calls
exit() inside the modal loop: that ends the program with that code, and nothing more.

The Windows program runs as `wine display_gone_probe.exe` in a Wine prefix of its own
(tests/env/wine-prefix.sh), on a display of its own too. Its line is Wine's (Xlib's own), and
afterwards nothing of that prefix may be left running once its wineserver has been killed.
"""

import os
import re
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
# The prepared Wine prefixes, shared with the Windows build's other tests (tests/env/wine-run.sh).
WINE_CACHE = os.environ.get("WINE_RUN_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "productdemo-wine")


def wait_for(probe, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while not (value := probe()):
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout:.0f} s still not: {what}")
        time.sleep(0.05)
    return value


def exactly(text):
    """A pattern for `text` and nothing else."""
    return r"\A" + re.escape(text) + r"\Z"


class XServer:
    """Xvfb and openbox of display.sh, whose server can be killed from here.

    With wine=True also a Wine prefix of its own, and Wine's desktop process (explorer.exe)
    started in it before the program: started by the program, it would write to the program's
    stderr, and it says that the connection broke as well.
    """

    def __init__(self, wine=False):
        script = r'''
            source "$1/display.sh" || exit 1
            display_start >&2 || exit 1
            if [[ -n $2 ]]; then
                source "$1/wine-prefix.sh" || exit 1
                wine_prefix_init "$2" >&2 || exit 1
                # By its path: `wine explorer.exe` would start it through start.exe.
                wine 'C:\windows\system32\explorer.exe' /desktop </dev/null \
                    >"$DISPLAY_DIR/desktop.log" 2>&1 &
                for ((i = 0; ; i++)); do
                    xdotool search --pid $! >/dev/null 2>&1 && break
                    ((i < 400)) || { echo "Wine's desktop did not start" >&2; exit 1; }
                    sleep 0.05
                done
            fi
            for var in DISPLAY DISPLAY_XVFB_PID WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES; do
                [[ -n ${!var:-} ]] && printf '%s=%s\n' "$var" "${!var}"
            done
            printf '\n'
            read -r _
            [[ -n $2 ]] && wine_stop
            display_stop
        '''
        self.session = subprocess.Popen(
            ["bash", "-c", script, "display-gone", ENV_DIR, WINE_CACHE if wine else ""],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        settings = {}
        while line := self.session.stdout.readline().strip():  # up to the blank line
            name, _, value = line.partition("=")
            settings[name] = value
        self.display = settings.pop("DISPLAY", "")
        if not self.display.startswith(":"):
            self.session.wait()
            raise RuntimeError("the display did not start (see the messages above)")
        self.server = int(settings.pop("DISPLAY_XVFB_PID"))
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WAYLAND")}
        self.env.update(settings, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.prefix = settings.get("WINEPREFIX")
        if self.prefix:
            # Xlib's own, from the Xlib inside Wine: its one line when the broken connection
            # shows on a write (EPIPE), else (a read: ECONNRESET, EAGAIN) its fatal IO error.
            name = re.escape(self.display)
            self.said = (rf"\A(?:X connection to {name} broken \(explicit kill or server"
                         r" shutdown\)\.|XIO:  fatal IO error \d+ \([^()\r\n]*\) on X server"
                         rf' "{name}"\r\n      after \d+ requests \(\d+ known processed\) with'
                         r" \d+ events remaining\.)\r\n\Z")
        else:
            self.said = exactly("display_gone_probe: the connection to the X display"
                                f" {self.display} was lost\n")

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

    def left_running(self):
        """After the prefix's wineserver has been killed: what still runs in that prefix."""
        self.run("wineserver", "-k")
        self.run("wineserver", "-w")
        mark = f"WINEPREFIX={self.prefix}".encode()
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as environ:
                    if mark not in environ.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    left.append(pid + " " + cmdline.read().replace(b"\0", b" ").decode().rstrip())
            except OSError:  # gone meanwhile
                continue
        return left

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
        self.said = exactly("display_gone_probe: the connection to the Wayland display"
                            f" {socket} was lost\n")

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
        # As written: Xlib ends its lines with \r\n.
        err = open(os.path.join(self.scratch, f"{state}.err"), "w+", newline="")
        self.addCleanup(err.close)
        program = subprocess.Popen(self.command(state), env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=err, text=True)
        self.addCleanup(program.stdout.close)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))
        line = program.stdout.readline().strip()
        self.assertEqual(line, "ready", f"the program did not reach {state}")
        program.errors = err
        return program

    @staticmethod
    def command(*args):
        return (["wine"] if PROBE.lower().endswith(".exe") else []) + [PROBE, *args]

    def assert_ends_with_one_line(self, program, server):
        try:
            code = program.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {WAIT:.0f} s after the display went")
        program.errors.seek(0)
        errors = program.errors.read()
        how = f"was killed by {signal.Signals(-code).name}" if code < 0 else f"exited with {code}"
        self.assertEqual(code, 1, f"the program {how}; it said:\n{errors}")
        self.assertRegex(errors, server.said)

    def server_gone(self, make_server, state):
        server = make_server()
        self.addCleanup(server.close)
        program = self.start(server, state)
        server.kill_server()
        self.assert_ends_with_one_line(program, server)


class X11Test(DisplayGoneCase):
    def make_server(self):
        return XServer()

    def test_x_server_killed_in_each_state(self):
        for state in STATES:
            with self.subTest(state=state):
                self.server_gone(self.make_server, state)

    def test_connection_killed_by_xkill_in_each_state(self):
        for state in STATES:
            with self.subTest(state=state):
                server = self.make_server()
                self.addCleanup(server.close)
                program = self.start(server, state)
                server.run("xkill", "-id", server.newest_window(program.pid))
                self.assert_ends_with_one_line(program, server)

    def test_exit_inside_the_modal_loop_ends_with_its_code(self):
        server = self.make_server()
        self.addCleanup(server.close)
        program = subprocess.Popen(self.command("exit"), env=server.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        _, errors = program.communicate(timeout=WAIT)
        self.assertEqual(program.returncode, 3, errors)


class WineTest(X11Test):
    """The Windows program under Wine, each case in a prefix of its own."""

    def make_server(self):
        return XServer(wine=True)

    def setUp(self):
        super().setUp()
        if shutil.which("wine") is None or shutil.which("wineserver") is None:
            self.skipTest("Wine is not installed")

    def assert_ends_with_one_line(self, program, server):
        super().assert_ends_with_one_line(program, server)
        self.assertEqual(server.left_running(), [], "still running in the program's prefix")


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
