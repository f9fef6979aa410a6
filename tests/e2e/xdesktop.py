"""A private X desktop to drive the real programs on, the way a person would.

A Display is Xvfb with openbox (tests/env/display.sh), and for the Windows program a Wine
session of its own in a prepared prefix (tests/env/wine-prefix.sh). The tests act through
XTest alone (xdotool moves the pointer, clicks and types; Alt+F4 is the window manager's) and
look only at what a person can see: what the window manager shows (xprop, xwininfo), the
screen, the clipboard and the exit code. Nothing waits a fixed time for something to happen:
every check polls until it holds or WAIT seconds have passed.

Used by tests/x11/test_x11.py, tests/e2e/test_e2e.py and scripts/screenshots.py.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ENV_DIR = os.path.join(HERE, "..", "env")
WAIT = 15.0
# The prepared Wine prefixes, shared with the Windows build's tests (tests/env/wine-run.sh).
WINE_CACHE = os.environ.get("WINE_RUN_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "productdemo-wine")

# Client coordinates of the controls at 96 dpi (the stored layouts).
MAIN_SIZE = (278, 390)
MAIN_BUTTON = (64, 94, 121, 35)
MAIN_EDIT = (98, 53, 121, 21)
PRODUCT_SIZE = (307, 264)
PRODUCT_EDIT = (56, 75, 121, 21)
PRODUCT_DONE = (77, 131, 75, 25)

OFFERED_NAME = "数控车床001"
FIRST_TEXT = "edtProduct"

# The memo's lines, kept once for the tests of every language.
with open(os.path.join(HERE, "..", "support", "memo-lines.txt"), encoding="utf-8") as memo_file:
    MEMO_LINES = memo_file.read().splitlines()

TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xclip", "xrdb", "xmodmap",
         "/usr/bin/import")
WINE_TOOLS = ("wine", "wineserver", "wineboot")


def centre(rect, scale=1.0):
    left, top, width, height = rect
    return round((left + width / 2) * scale), round((top + height / 2) * scale)


def scaled(size, scale):
    """Stored sizes on the screen: halves round up (307 at 144 dpi is 461)."""
    return tuple(int(n * scale + 0.5) for n in size)


def wait_for(probe, what, timeout=WAIT):
    """probe() until it returns something true; fail naming `what` and the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"after {timeout:.0f} s still not: {what} (last seen: {value!r})")
        time.sleep(0.05)


class Display:
    """A private X display, alive while the bash session that made it is.

    The bash session waits on its stdin; closing it (or this process dying) runs wine_stop
    and display_stop, and the watchdogs of display.sh and wine-prefix.sh cover the bash
    itself being killed. With wine=True the session also has a Wine prefix of its own, kept
    up between program starts (wineserver -p) so that each start is quick.
    """

    def __init__(self, dpi, scratch, wine=False):
        self.dpi = dpi
        self.scale = dpi / 96
        self.wine = wine
        # Wine's activation bounces between its windows for a moment after one appears:
        # a window counts as active once it has stayed so for this long.
        self.settle = 0.4 if wine else 0.0
        script = r'''
            source "$1/display.sh" || exit 1
            display_start "$2" >&2 || exit 1
            if [[ -n $3 ]]; then
                source "$1/wine-prefix.sh" || exit 1
                wine_prefix_init "$3" "$2" >&2 || exit 1
                wineserver -p </dev/null >/dev/null 2>&1
            fi
            for var in DISPLAY WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES; do
                [[ -n ${!var:-} ]] && printf '%s=%s\n' "$var" "${!var}"
            done
            printf '\n'
            read -r _
            [[ -n $3 ]] && wine_stop
            display_stop
        '''
        self.session = subprocess.Popen(
            ["bash", "-c", script, "display-session", ENV_DIR, str(dpi),
             WINE_CACHE if wine else ""],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        settings = {}
        for line in iter(self.session.stdout.readline, ""):
            if not line.strip():
                break
            name, _, value = line.rstrip("\n").partition("=")
            settings[name] = value
        if not settings.get("DISPLAY", "").startswith(":"):
            self.session.wait()
            raise RuntimeError("the display did not start (see the messages above)")
        self.env = dict(os.environ, **settings)
        runtime = os.path.join(scratch, f"runtime-{dpi}")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        for var in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                    "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                    "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"):
            self.env.pop(var, None)
        self.env.update(QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        self.mapped = {}  # character: the spare key it was put on (make_typable)
        self.spare = None  # the keys that the keyboard map left empty
        self.copies = 0  # copy_text's calls, each with a marker of its own

    def close(self):
        if self.session.poll() is None:
            self.session.stdin.close()
            self.session.wait(timeout=30)

    # --- talking to the X server

    def run(self, *args, check=True, data=None):
        done = subprocess.run(args, env=self.env, input=data, capture_output=True, text=True,
                              timeout=WAIT)
        if check and done.returncode != 0:
            raise AssertionError(f"{' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout if done.returncode == 0 else ""

    def xdotool(self, *args):
        self.run("xdotool", *args)

    def prop(self, window, name):
        """A property's value as xprop prints it (without the type), "" when it is not set."""
        out = self.run("xprop", "-notype", "-id", str(window), name, check=False)
        _, sep, value = out.partition("=")
        if not sep:
            _, sep, value = out.partition(": ")  # "WM_TRANSIENT_FOR: window id # 0x..."
            if not sep or "not found" in value:
                return ""
        return value.strip()

    def root_window(self, name):
        out = self.run("xprop", "-root", name, check=False)
        found = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(found.group(1), 16) if found else 0

    def active_window(self):
        return self.root_window("_NET_ACTIVE_WINDOW")

    def client_windows(self, pid=None):
        """The window manager's clients (of the process pid, if given), in mapping order."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
        return [w for w in ids if pid is None or self.prop(w, "_NET_WM_PID") == str(pid)]

    def geometry(self, window):
        """The client area on the screen: left, top, width, height."""
        out = self.run("xwininfo", "-id", str(window), check=False)
        found = [re.search(pattern, out) for pattern in (
            r"Absolute upper-left X: +(-?\d+)", r"Absolute upper-left Y: +(-?\d+)",
            r"Width: (\d+)", r"Height: (\d+)")]
        return tuple(int(f.group(1)) for f in found) if all(found) else None

    def client_size(self, window):
        geometry = self.geometry(window)
        return geometry[2:] if geometry else None

    def frame(self, window):
        """The window with the window manager's frame around it: left, top, width, height."""
        left, top, width, height = self.geometry(window)
        extents = [int(n) for n in re.findall(r"\d+", self.prop(window, "_NET_FRAME_EXTENTS"))]
        if len(extents) != 4:
            raise AssertionError(f"window {window:#x} has no frame")
        e_left, e_right, e_top, e_bottom = extents
        return left - e_left, top - e_top, width + e_left + e_right, height + e_top + e_bottom

    def states(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.prop(window, "_NET_WM_STATE")))

    def title(self, window):
        found = re.match(r'"(.*)"', self.prop(window, "_NET_WM_NAME"))
        return found.group(1) if found else None

    def icons(self, window):
        """The images of _NET_WM_ICON: {(width, height): [ARGB pixel, ...]}."""
        # -len: xprop stops at about 250 kB by default, inside the 256x256 image
        out = self.run("xprop", "-notype", "-len", "100000000", "-id", str(window),
                       "32c", "_NET_WM_ICON", check=False)
        _, _, values = out.partition("=")
        numbers = [int(n) for n in re.findall(r"\d+", values)]
        images, i = {}, 0
        while i + 2 <= len(numbers):
            width, height = numbers[i], numbers[i + 1]
            if width <= 0 or height <= 0 or i + 2 + width * height > len(numbers):
                raise AssertionError(f"_NET_WM_ICON is malformed at value {i}")
            images[(width, height)] = numbers[i + 2:i + 2 + width * height]
            i += 2 + width * height
        return images

    def icon_sizes(self, window):
        return list(self.icons(window))

    # --- acting like a user

    def click(self, window, rect):
        """Clicks the middle of rect, given in the window's client coordinates at 96 dpi."""
        x, y = centre(rect, self.scale)
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def click_close_box(self, window):
        """Clicks the close box of the window manager's frame (openbox: right end of the title)."""
        left, top, width, _ = self.geometry(window)
        e_left, e_right, e_top, _ = [
            int(n) for n in re.findall(r"\d+", self.prop(window, "_NET_FRAME_EXTENTS"))]
        # The buttons are square, as high as the title bar, the close box the last of them.
        x = left + width + e_right - e_top // 2 - 1
        y = top - e_top // 2
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.make_typable(text)
        self.xdotool("type", text)

    def make_typable(self, text, only=False):
        """Puts the characters that the keyboard map lacks on spare keys.

        xdotool would otherwise remap a spare key for every such character and put it back
        right after; the program often reads the key before the new map and a character goes
        missing or doubles. Mapped ahead, the keys stay put while the tests type.

        only: the spare keys carry these characters and no others. Wine finds a virtual key
        for only a few such keys (it drops the characters of the rest), so a test that starts
        Wine maps just what it is going to type, before the program starts.
        """
        wanted = {c for c in text if ord(c) > 127}
        if self.spare is None:
            keymap = self.run("xmodmap", "-pke")
            # keycode 8 is left alone: some clients take the lowest keycode for a placeholder
            self.spare = [int(k) for k in re.findall(r"^keycode\s+(\d+) =\s*$", keymap, re.M)
                          if int(k) > 8]
        dropped = [c for c in self.mapped if only and c not in wanted]
        missing = sorted(wanted - set(self.mapped))
        if not missing and not dropped:
            return
        changes = [f"keycode {self.mapped[c]} = " for c in dropped]
        for c in dropped:
            del self.mapped[c]
        free = [k for k in self.spare if k not in self.mapped.values()]
        if len(free) < len(missing):
            raise AssertionError(f"no spare keys left for {''.join(missing)!r}")
        for key, c in zip(free, missing):
            changes.append(f"keycode {key} = U{ord(c):04X}")
            self.mapped[c] = key
        self.run("xmodmap", *[arg for change in changes for arg in ("-e", change)])

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                        check=False).replace("\r\n", "\n")

    def copy_text(self, window=None, edit=None, keys=("ctrl+a", "ctrl+c")):
        """The text of an edit box, as a user copies it out: click, Ctrl+A, Ctrl+C.

        Once the window is active; without it, wherever the keys go now. Without edit: the
        focused control, with keys alone. Fails when nothing arrives on the clipboard: then
        nothing with a text had the focus.
        """
        self.copies += 1
        marker = f"<nothing copied yet, {self.copies}>"
        # xclip stays behind to serve the text until the program takes the clipboard over. It
        # forks and returns before its child owns the clipboard: until the marker reads back,
        # the child may still take the clipboard after the program's Ctrl+C.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.env, input=marker,
                       text=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT, check=True)
        wait_for(lambda: self.clipboard() == marker, "xclip holds the clipboard")
        if window is not None:
            self.wait_active(window)
        if edit is not None:
            self.click(window, edit)
        self.key(*keys)
        return wait_for(lambda: (t := self.clipboard()) != marker and t,
                        "the focused control's text is on the clipboard")

    def wait_active(self, window):
        """Waits until the window is active, and has stayed so for `settle` seconds."""
        since = [None]

        def settled():
            if self.active_window() != window:
                since[0] = None
                return False
            since[0] = since[0] or time.monotonic()
            return time.monotonic() - since[0] >= self.settle

        wait_for(settled, f"window {window:#x} is active")

    def wait_settled(self, window, quiet=1.0):
        """Waits until the window is active, or until activation has stopped changing.

        Under Wine the window manager may never activate a new window (openbox does not
        focus an owned window that Wine marks as a normal window kept off the taskbar), while
        Wine already sends the keys to it: then the keys can go once nothing moves for a while.
        """
        last, since = [None], [time.monotonic()]

        def settled():
            active = self.active_window()
            if active != last[0]:
                last[0], since[0] = active, time.monotonic()
            calm = time.monotonic() - since[0]
            return calm >= (self.settle if active == window else quiet)

        wait_for(settled, f"window {window:#x} is active or activation is settled")

    def screenshot(self, path, window="root"):
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        self.run("/usr/bin/import", "-window", str(window), path)
        return path


class Program:
    """One run of a program on a display: the Linux binary, or `wine PROGRAM.exe`."""

    def __init__(self, display, path):
        self.display = display
        path = os.path.abspath(path)
        wine = path.lower().endswith(".exe")
        # started from its own folder under Wine, as Explorer starts a program
        self.process = subprocess.Popen(["wine", path] if wine else [path], env=display.env,
                                        cwd=os.path.dirname(path) if wine else None,
                                        stdin=subprocess.DEVNULL)
        # Wine runs the program in the process it was started as, and names that in
        # _NET_WM_PID, just as a Linux program does.
        self.pid = self.process.pid

    def windows(self):
        return self.display.client_windows(self.pid)

    def wait_windows(self, count):
        return wait_for(lambda: len(w := self.windows()) == count and w,
                        f"the program shows {count} window(s)")

    def main_window(self):
        """Waits for the main window at start-up and for it to be active."""
        (main,) = self.wait_windows(1)
        self.display.wait_active(main)
        return main

    def wait_exit(self):
        try:
            return self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program is still running {WAIT:.0f} s after closing") from None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def require_program_in_session(program):
    """Skips the calling test class unless `program` can be run and there is a D-Bus session
    (the accessibility bus and the input method live on it)."""
    if not program or not os.access(program, os.X_OK):
        raise unittest.SkipTest(f"no program to test: {program!r}")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise unittest.SkipTest("no D-Bus session: run this inside dbus-run-session")


class DesktopTestCase(unittest.TestCase):
    """Tests that share one display (cls.display, at DPI; ready for Wine when WINE), made in a
    scratch folder of its own and taken down after the last test."""
    DPI = 96
    WINE = False

    @classmethod
    def open_display(cls, prefix):
        tools = TOOLS + (WINE_TOOLS if cls.WINE else ())
        missing = [t for t in tools if shutil.which(t) is None]
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing))
        cls.scratch = tempfile.mkdtemp(prefix=prefix)
        try:
            cls.display = Display(cls.DPI, cls.scratch, wine=cls.WINE)
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)
