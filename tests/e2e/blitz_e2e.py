"""Shared machinery of the end-to-end tests of tapspire-blitz.

Each test script owns one private X server (Xvfb), one D-Bus session bus and one accessibility
bus, starts the real program on them, drives it with XTest key events through xdotool and reads
the window back through AT-SPI, the way a screen reader sees it. Everything started here is
ended again, also when a test fails or the script is killed by a timeout.
"""

import argparse
import atexit
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
import warnings

PROMPTS = [
    "APPLE", "ORANGE", "BLUEBERRY", "GRAPE", "BANANA", "LEMON", "MELON", "WATERMELON",
    "PEACH", "CHERRY", "GOOD LUCK", "GOOD MORNING", "HELLO", "GOODBYE", "HAPPY BIRTHDAY",
    "A HAPPY NEW YEAR", "CONGRATULATIONS", "I AM FINE", "HOW ARE YOU", "MERRY XMAS",
    "MARIGOLD TURRET", "QUILLMARSH", "AMBER HELM", "SILVERY MOTH", "LANTERN GLIDER",
    "PEBBLE SUMMIT", "WILLOW CLOCKMAKER", "COBALT DRIFT", "ORCHARD WARLOCK", "TAPSPIRE BLITZ",
]
CAPTION = "Tapspire Blitz"
IDLE_PROMPT = "TapSpire Blitz"
CREDIT_LINE = "by the Tapspire team"
RESULT_TEXT = re.compile(r"Finish! Your Score=(\d+)\nPassword: TB-\d{3}-\d{3}-18\d{3}")
POINTS_TEXT = re.compile(r"Get (\d+)Pts\.")
MISS_TEXT = "Miss!"
# The accessible descriptions the window gives its four labels.
PROMPT, TYPED, FEEDBACK, SCORE = "Prompt", "Typed text", "Feedback", "Score"

# Filled from the command line by main().
BINARY = None
CLOSE_HELPER = None
BELL_HELPER = None
OUT_DIR = None

# Every session not yet closed, for the SIGTERM handler.
_SESSIONS = []

# The result message ignores a dismissing key for half a second after it appears; a little more
# lets a key sent after this wait be the player's deliberate one.
RESULT_GUARD = 0.6

# Generous bounds for liveness waits; a healthy run needs a small fraction of them.
DEFAULT_WAIT = 15.0
POLL_INTERVAL = 0.02


def wait_until(predicate, what, timeout=DEFAULT_WAIT, describe=None):
    """Polls predicate until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            detail = f"; last seen: {describe()}" if describe else ""
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL_INTERVAL)


_KEYSYMS = {" ": "space", "\b": "BackSpace", "\n": "Return"}


def keysyms_for(text):
    """xdotool key names for the characters of text."""
    return [_KEYSYMS.get(ch, ch) for ch in text]


def typed_line_after(keys, line=""):
    """The typed line a game shows after keys: letters in capitals, spaces, Backspace erasing."""
    typed = list(line)
    for ch in keys:
        if ch == "\b":
            if typed:
                typed.pop()
        elif ch == " " or ch.isascii() and ch.isalpha():
            typed.append(ch.upper())
    return "".join(typed)


def _read_line_from(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


def _end_group(proc, grace=3.0):
    """Ends a child started in its own session, together with whatever it started there."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    if proc.poll() is None:
        proc.wait()


class App:
    """One running tapspire-blitz and its window as seen through X and AT-SPI."""

    def __init__(self, session, proc, stderr_path):
        self.session = session
        self.proc = proc
        self.pid = proc.pid
        self.stderr_path = stderr_path
        self.window = None
        self.accessible = None
        self.labels = {}

    # --- start-up -------------------------------------------------------------------------

    def _attach(self):
        self.window = wait_until(self._single_visible_window, "the main window to be mapped",
                                 describe=self.stderr)
        # The program takes the keyboard itself, as it must without a window manager.
        wait_until(self.has_keyboard, "the main window to take the keyboard", describe=self.stderr)
        self.accessible = wait_until(self._find_accessible, "the program on the accessibility bus",
                                     describe=self.stderr)
        wait_until(self._find_labels, "the four labels on the accessibility bus")

    def _single_visible_window(self):
        self.check_running()
        windows = self.visible_windows()
        return windows[0] if len(windows) == 1 else None

    def _find_accessible(self):
        self.check_running()
        desktop = self.session.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            try:
                if child is not None and child.get_process_id() == self.pid:
                    return child
            except Exception:  # an application that is going away answers with errors
                continue
        return None

    def _find_labels(self):
        found = {}
        for node in self.walk(self.accessible):
            if node.getRoleName() == "label" and node.description in (PROMPT, TYPED, FEEDBACK, SCORE):
                found[node.description] = node
        if len(found) == 4:
            self.labels = found
            return True
        return False

    @staticmethod
    def walk(node):
        stack = [node]
        while stack:
            current = stack.pop()
            if current is None:
                continue
            yield current
            stack.extend(current.getChildAtIndex(i) for i in reversed(range(current.childCount)))

    # --- state ----------------------------------------------------------------------------

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def check_running(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"tapspire-blitz ended with status {self.proc.returncode}; "
                                 f"stderr:\n{self.stderr()}")

    def visible_windows(self):
        # Without --all, xdotool lists windows that meet any one of the conditions.
        out = self.session.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.pid),
                                   "--name", f"^{CAPTION}$", check=False)
        return out.split()

    def text(self, which):
        label = self.labels[which]
        label.clear_cache()
        return label.name

    def showing(self, which):
        label = self.labels[which]
        label.clear_cache()
        return label.getState().contains(self.session.pyatspi.STATE_SHOWING)

    def texts(self):
        return {which: self.text(which) for which in (PROMPT, TYPED, FEEDBACK, SCORE)}

    def wait_text(self, which, expected, timeout=DEFAULT_WAIT):
        def matches():
            self.check_running()
            return self.text(which) == expected
        wait_until(matches, f"{which} to read {expected!r}", timeout, describe=self.texts)

    def wait_texts(self, expected, timeout=DEFAULT_WAIT):
        """Waits for labels to read the given texts; a value may also be a compiled pattern."""
        def matches():
            self.check_running()
            return all(self.text(k) == v if isinstance(v, str) else v.fullmatch(self.text(k))
                       for k, v in expected.items())
        wait_until(matches, f"labels {expected!r}", timeout, describe=self.texts)

    def wait_feedback_shown(self):
        wait_until(lambda: self.showing(FEEDBACK), "the feedback to show", describe=self.texts)

    def wait_idle(self, score=0):
        self.wait_texts({PROMPT: IDLE_PROMPT, TYPED: CREDIT_LINE, SCORE: f"SCORE:{score}"})

    def result_dialog(self):
        """The shown result message as (dialog, text label, buttons), or None."""
        self.accessible.clear_cache()
        for i in range(self.accessible.childCount):
            top = self.accessible.getChildAtIndex(i)
            if top is None or top.getRoleName() not in ("dialog", "alert"):
                continue
            if not top.getState().contains(self.session.pyatspi.STATE_SHOWING):
                continue
            text_label, buttons = None, []
            for node in self.walk(top):
                role = node.getRoleName()
                if role == "label" and node.name.startswith("Finish!"):
                    text_label = node
                elif role == "push button":
                    buttons.append(node)
            if text_label is not None:
                return top, text_label, buttons
        return None

    def wait_result_dialog(self):
        def shown():
            self.check_running()
            return self.result_dialog()
        return wait_until(shown, "the result message", describe=self.texts)

    def wait_no_result_dialog(self):
        wait_until(lambda: self.check_running() or self.result_dialog() is None,
                   "the result message to close")

    def extents(self, which):
        """Screen rectangle (x, y, width, height) of a label."""
        box = self.labels[which].queryComponent().getExtents(self.session.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def window_geometry(self):
        """Screen rectangle (x, y, width, height) of the main window, as the X server has it."""
        return self.session.geometry_of(self.window)

    def frame_geometry(self, window=None):
        """Screen rectangle (x, y, width, height) of a window with the frame its window manager drew."""
        window = window or self.window
        x, y, width, height = self.session.geometry_of(window)
        extents = xprop_value(self.session.env, "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def result_window(self):
        """The X window of the shown result message, or None."""
        others = [w for w in self.visible_windows() if w != self.window]
        return others[0] if others else None

    def rss_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError("no VmRSS line")

    # --- input ----------------------------------------------------------------------------

    def key(self, *keys):
        self.session.xdotool("key", "--delay", "0", *keys)

    def send(self, text):
        """Types text; a backspace character in it presses Backspace."""
        keys = keysyms_for(text)
        for start in range(0, len(keys), 2000):
            self.key(*keys[start:start + 2000])

    def menu(self, item_key):
        """Opens the game menu with Alt+G and picks an item by its access key."""
        self.key("alt+g", item_key)

    def menu_open(self):
        self.accessible.clear_cache()
        for node in self.walk(self.accessible):
            if node.getRoleName() == "popup menu":
                return node.getState().contains(self.session.pyatspi.STATE_SHOWING)
        return False

    def menu_at_pace(self, item_key=None):
        """Opens the game menu, and picks an item if given, the way a person does: key by key.

        While a screen reader listens, Qt holds each key until the reader has seen it and then
        sends it to where it was aimed at first, so Alt let go at once after G would reach the
        window behind the opened menu and close it. Even key by key the menu now and then
        closes as it opens; a person then presses Alt+G again, and so does this.
        """
        for attempt in range(3):
            self.session.xdotool("keydown", "alt")
            self.key("g")
            try:
                wait_until(self.menu_open, "the game menu to open", timeout=3)
            except AssertionError:
                if attempt == 2:
                    raise
                continue
            finally:
                self.session.xdotool("keyup", "alt")
            break
        if item_key:
            self.key(item_key)

    def start_game(self):
        self.menu("s")
        self.wait_texts({PROMPT: PROMPTS[0], TYPED: "", SCORE: "SCORE:0"})

    def answer(self, keys):
        """Sends one answer, checks the typed line, presses Enter and returns the feedback."""
        index = PROMPTS.index(self.text(PROMPT))
        self.send(keys)
        self.wait_text(TYPED, typed_line_after(keys))
        self.key("Return")
        if index + 1 < len(PROMPTS):
            self.wait_texts({PROMPT: PROMPTS[index + 1], TYPED: ""})
        else:
            self.wait_result_dialog()
        return self.text(FEEDBACK)

    def finish_with_misses(self):
        """From a fresh game, ends it quickly with an empty answer to every prompt."""
        for index in range(len(PROMPTS)):
            self.wait_text(PROMPT, PROMPTS[index])
            self.key("Return")
        return self.wait_result_dialog()

    def has_keyboard(self):
        """Whether the X server sends the keyboard to the main window."""
        return self.session.xdotool("getwindowfocus", check=False) == self.window

    def dismiss_result(self, score):
        """Presses OK on the result message once it may be dismissed, and waits for the idle screen.

        The program must hand the keyboard back to its main window by itself."""
        time.sleep(RESULT_GUARD)
        self.key("Return")
        self.wait_no_result_dialog()
        self.wait_idle(score)
        wait_until(self.has_keyboard, "the main window to have the keyboard back")

    def request_close(self, window=None):
        """Sends WM_DELETE_WINDOW, as a window manager does when the close button is pressed."""
        subprocess.run([CLOSE_HELPER, window or self.window], env=self.session.env,
                       check=True, timeout=DEFAULT_WAIT)

    def grab(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (red, green, blue) bytes."""
        ppm = subprocess.run(["import", "-display", self.session.display, "-window", "root",
                              "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                             env=self.session.env, capture_output=True, check=True, timeout=60).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        if header is None or (int(header.group(1)), int(header.group(2))) != (width, height):
            raise AssertionError(f"unexpected screen grab header {ppm[:20]!r}")
        data = ppm[header.end():]
        return [[tuple(data[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
                for row in range(height)]

    def screenshot(self, name):
        path = os.path.join(OUT_DIR, name)
        subprocess.run(["import", "-display", self.session.display, "-window", "root", path],
                       check=True, timeout=60, env=self.session.env)
        return path

    # --- the end --------------------------------------------------------------------------

    def wait_exit(self, timeout=DEFAULT_WAIT, watch_result_dialog=False):
        """Waits for the process to end; returns (status, whether a result message was seen)."""
        deadline = time.monotonic() + timeout
        result_seen = False
        while self.proc.poll() is None and time.monotonic() < deadline:
            if watch_result_dialog and len(self.visible_windows()) > 1:
                result_seen = True
            time.sleep(POLL_INTERVAL / 4)
        if self.proc.poll() is None:
            return None, result_seen
        return self.proc.returncode, result_seen

    def stop(self):
        _end_group(self.proc)


class HeardEvent:
    """One accessibility event as a screen reader receives it, read when it arrived."""

    def __init__(self, event, pyatspi):
        self.type = event.type
        self.detail1 = event.detail1
        source = event.source
        try:
            self.role = source.getRoleName()
            self.name = source.name
            states = source.getState()
            self.focused = states.contains(pyatspi.STATE_FOCUSED)
            self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
            self.pid = source.get_process_id()
        except Exception:  # a source that is already gone tells nothing
            self.role = self.name = self.pid = None
            self.focused = self.focusable = False

    def __repr__(self):
        return f"<{self.type} {self.detail1} {self.role} {self.name!r}>"


class EventListener:
    """Records the accessibility events of one program that a screen reader listens to.

    Events are only delivered while the GLib main context is run, which the waits here do.
    """

    def __init__(self, app, *event_types):
        self.app = app
        self.pyatspi = app.session.pyatspi
        self.events = []
        self._types = event_types
        self.pyatspi.Registry.registerEventListener(self._heard, *event_types)

    def _heard(self, event):
        heard = HeardEvent(event, self.pyatspi)
        if heard.pid == self.app.pid:
            self.events.append(heard)

    def pump(self):
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait_for(self, matches, what, since=0, timeout=DEFAULT_WAIT):
        """Waits for an event after index since that matches; returns its index and the event."""
        def found():
            self.app.check_running()
            self.pump()
            for index in range(since, len(self.events)):
                if matches(self.events[index]):
                    return index, self.events[index]
            return None
        return wait_until(found, what, timeout, describe=lambda: repr(self.events[since:]))

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self._heard, *self._types)


class Orca:
    """The Orca screen reader on a session, speaking through a silent speech synthesiser.

    Orca starts Speech Dispatcher, which runs espeak-ng with libao's null driver, so nothing is
    heard; every utterance is read back from Orca's debug output, which is also left in the
    output folder as orca-debug.txt. Orca keeps one instance per user and neither it nor this
    class may end another one, so a test skips while one is running.
    """

    READY = "Screen reader on."
    _UTTERANCE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?[\[{]", re.S | re.M)

    @staticmethod
    def another_running():
        done = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                              check=False)
        return done.returncode == 0

    def __init__(self, session):
        self.session = session
        home = os.path.join(session.runtime_dir, "orca-home")
        config = os.path.join(home, "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", config, symlinks=True)
        self.speechd_pid_file = os.path.join(session.runtime_dir, "speech-dispatcher", "pid",
                                             "speech-dispatcher.pid")
        with open(os.path.join(config, "speechd.conf"), "a", encoding="utf-8") as f:
            f.write('\nAudioOutputMethod "libao"\nDefaultModule espeak-ng\n')
        with open(os.path.join(home, ".libao"), "w", encoding="utf-8") as f:
            f.write("default_driver=null\n")
        prefs = os.path.join(home, "orca")
        os.makedirs(prefs)
        # Orca writes its debug file through a terminal so that each line comes out at once;
        # written to a plain file, the last lines would wait in a buffer.
        master, terminal = os.openpty()
        tty.setraw(terminal)
        self._terminal = terminal
        self._log = []
        self._log_lock = threading.Lock()
        self._text = ""
        self._parsed = (0, [])
        os.makedirs(OUT_DIR, exist_ok=True)
        self._reader = threading.Thread(target=self._copy_log, args=(master,), daemon=True)
        self._reader.start()
        env = dict(session.env, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home,
                   GSETTINGS_BACKEND="memory")
        self.proc = subprocess.Popen(["orca", "--debug-file", os.ttyname(terminal), "-u", prefs], env=env,
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.procs.append(self.proc)
        wait_until(lambda: self.proc.poll() is None and self.READY in self.utterances(),
                   "Orca to start speaking", timeout=60, describe=self._tail)

    def close(self):
        """Ends Orca and the Speech Dispatcher it started, which runs in a session of its own."""
        _end_group(self.proc)
        os.close(self._terminal)
        self._reader.join(DEFAULT_WAIT)
        try:
            with open(self.speechd_pid_file, encoding="ascii") as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (FileNotFoundError, ValueError, ProcessLookupError):
            pass

    def wait_quiet(self, quiet=1.0, timeout=DEFAULT_WAIT):
        """Waits until Orca has logged nothing for quiet seconds, as a listener waits for the
        speech to end before the next key."""
        state = {"size": -1, "since": time.monotonic()}

        def still():
            size = len(self._read())
            if size != state["size"]:
                state["size"], state["since"] = size, time.monotonic()
            return time.monotonic() - state["since"] >= quiet
        wait_until(still, "Orca to fall quiet", timeout)

    def _copy_log(self, master):
        with open(os.path.join(OUT_DIR, "orca-debug.txt"), "wb") as copy:
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                copy.write(chunk)
                with self._log_lock:
                    self._log.append(chunk)
        os.close(master)

    def _read(self):
        with self._log_lock:
            if len(self._log) > 1 or (self._log and not self._text):
                self._log[:] = [b"".join(self._log)]
                self._text = self._log[0].decode("utf-8", errors="replace")
            return self._text

    def _tail(self):
        return self._read()[-2000:]

    def utterances(self):
        """Everything Orca has said so far, in order."""
        log = self._read()
        if len(log) != self._parsed[0]:
            self._parsed = (len(log), [text for _, text in self._UTTERANCE.findall(log)])
        return self._parsed[1]

    def wait_said(self, expected, since=0, timeout=DEFAULT_WAIT):
        """Waits until Orca has said expected (a text or a compiled pattern) after utterance
        number since; returns the number of that utterance and the utterance."""
        def said():
            for index, text in enumerate(self.utterances()[since:], since):
                if text == expected if isinstance(expected, str) else expected.fullmatch(text):
                    return index, text
            return None
        return wait_until(said, f"Orca to say {expected!r}", timeout,
                          describe=lambda: repr(self.utterances()[since:]))


class Session:
    """A private X server, session bus and accessibility bus for one test script."""

    PLATFORM = "xcb"
    APP = App

    def __init__(self):
        self.procs = []
        self.apps = []
        self.runtime_dir = tempfile.mkdtemp(prefix="tapspire-e2e-")
        os.chmod(self.runtime_dir, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "AT_SPI_BUS_ADDRESS", "XAUTHORITY", "QT_QPA_PLATFORM")}
        self.env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.display = None
        self.pyatspi = None
        atexit.register(self.close)
        _SESSIONS.append(self)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _spawn(self, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(args, env=self.env, start_new_session=True, **kwargs)
        self.procs.append(proc)
        return proc

    def _start(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "1024x768x24"], pass_fds=(write_end,))
        os.close(write_end)
        number = _read_line_from(read_end)
        if not number.isdigit():
            raise RuntimeError("Xvfb did not report a display number")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        self._start_buses()

    def _start_buses(self):
        read_end, write_end = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                     f"--print-address={write_end}"], pass_fds=(write_end,))
        os.close(write_end)
        address = _read_line_from(read_end)
        if not address:
            raise RuntimeError("dbus-daemon did not report an address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # pyatspi finds its buses through this process's environment when first imported.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if key in self.env:
                os.environ[key] = self.env[key]
        wait_until(self._a11y_bus_ready, "the accessibility bus")
        import pyatspi  # pylint: disable=import-outside-toplevel
        self.pyatspi = pyatspi

    def _a11y_bus_ready(self):
        probe = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=DEFAULT_WAIT, check=False)
        return probe.returncode == 0

    def geometry_of(self, window):
        """Screen rectangle (x, y, width, height) of a window's inside, as the X server has it."""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env,
                             capture_output=True, text=True, check=True, timeout=DEFAULT_WAIT).stdout
        fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)",
                                 out, re.MULTILINE))
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=300, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args[:6])} failed: {done.stderr.strip()}")
        return done.stdout.strip()

    def launch(self, **extra_env):
        """Starts tapspire-blitz and waits until its window can be driven and read."""
        env = dict(self.env, QT_QPA_PLATFORM=self.PLATFORM, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra_env)
        stderr_path = os.path.join(self.runtime_dir, f"app-{len(self.apps)}.stderr")
        with open(stderr_path, "wb") as stderr:
            proc = subprocess.Popen([BINARY], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=stderr,
                                    start_new_session=True)
        app = self.APP(self, proc, stderr_path)
        self.apps.append(app)
        try:
            app._attach()  # pylint: disable=protected-access
        except BaseException:
            app.stop()
            raise
        return app

    def watch_bell(self):
        """Starts listening for the X server's bell; returns a function counting the bells so far."""
        proc = self._spawn([BELL_HELPER], stdout=subprocess.PIPE)
        ready = proc.stdout.readline()
        if ready.strip() != b"ready":
            raise RuntimeError(f"the bell watcher did not start: {ready!r}")
        os.set_blocking(proc.stdout.fileno(), False)
        seen = []

        def bells():
            chunk = proc.stdout.read()
            if chunk:
                seen.extend(line for line in chunk.decode().splitlines() if line.startswith("bell"))
            return len(seen)
        return bells

    def close(self):
        for app in self.apps:
            app.stop()
        self.apps = []
        for proc in reversed(self.procs):
            _end_group(proc)
        self.procs = []
        if os.path.isdir(self.runtime_dir):
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
        if self in _SESSIONS:
            _SESSIONS.remove(self)


# Each window manager as a desktop session would start it, minus what needs a session manager or
# a GPU: the tests' X server has neither.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "metacity": ["metacity", "--replace", "--compositor=none", "--sm-disable"],
    "xfwm4": ["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"],
}


class WmSession(Session):
    """A Session with a real window manager managing its X server."""

    def __init__(self, wm):
        self.wm = wm
        self.wm_proc = None
        super().__init__()

    def _start(self):
        super()._start()
        stderr_path = os.path.join(self.runtime_dir, f"{self.wm}.stderr")
        with open(stderr_path, "wb") as stderr:
            self.wm_proc = self._spawn(WINDOW_MANAGERS[self.wm], stderr=stderr)

        def describe():
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()[-2000:]
        wait_until(self._wm_ready, f"{self.wm} to manage the screen", describe=describe)

    def _wm_ready(self):
        if self.wm_proc.poll() is not None:
            raise AssertionError(f"{self.wm} ended with status {self.wm_proc.returncode}")
        return self.wm_name() is not None

    def root_property(self, name):
        return xprop_value(self.env, "-root", name)

    def wm_name(self):
        """The _NET_WM_NAME the running window manager announces, or None before it has."""
        check = self.root_property("_NET_SUPPORTING_WM_CHECK")
        if not check:
            return None
        name = xprop_value(self.env, "-id", check.split()[-1], "_NET_WM_NAME")
        return name.strip('"') if name else None

    def active_window(self):
        """The window the window manager says is active, as a decimal id string, or None."""
        value = self.root_property("_NET_ACTIVE_WINDOW")
        if not value:
            return None
        # xfwm4 writes a second, empty entry after the window.
        number = int(value.split("#")[-1].split(",")[0], 16)
        return str(number) if number else None

    def start_xterm(self):
        """Another application's window on the same screen, mapped and focused by the window manager."""
        proc = self._spawn(["xterm", "-geometry", "60x10+20+20", "-title", "other-window"])
        window = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--pid", str(proc.pid),
                                                 check=False).split()[:1], "xterm to be mapped")
        return proc, window[0]


def xprop_value(env, *args):
    """The value part of one xprop property line, or None when the property is not set."""
    done = subprocess.run(["xprop", *args], env=env, capture_output=True, text=True,
                          timeout=DEFAULT_WAIT, check=False)
    if done.returncode != 0:
        return None
    match = re.match(r"[^(:]*(?:\([^)]*\))?(?: =|:)\s+(.*)", done.stdout.strip(), re.DOTALL)
    return match.group(1).strip() if match else None


class WaylandApp(App):
    """tapspire-blitz running natively on a Wayland compositor, typed at through wtype."""

    _TYPED = {"Return": "\n", "space": " ", "BackSpace": "\b"}

    def _attach(self):
        self.accessible = wait_until(self._find_accessible, "the program on the accessibility bus",
                                     describe=self.stderr)
        wait_until(self._find_labels, "the four labels on the accessibility bus")
        wait_until(self.has_keyboard, "the main window to take the keyboard", describe=self.stderr)

    def has_keyboard(self):
        """Whether the main window is the active one, as the program tells AT-SPI."""
        self.accessible.clear_cache()
        for i in range(self.accessible.childCount):
            top = self.accessible.getChildAtIndex(i)
            if top is not None and top.name == CAPTION and top.getRoleName() not in ("dialog", "alert"):
                return top.getState().contains(self.session.pyatspi.STATE_ACTIVE)
        return False

    def menu_showing(self):
        for node in self.walk(self.accessible):
            if node.getRoleName() == "menu item" and node.name.startswith("ｽﾀｰﾄ"):
                node.clear_cache()
                return node.getState().contains(self.session.pyatspi.STATE_SHOWING)
        return False

    def menu(self, item_key):
        """Opens the game menu with Alt+G and, once a player would see it, picks an item."""
        self.key("alt+g")
        wait_until(self.menu_showing, "the game menu to open")
        self.key(item_key)

    def visible_windows(self):
        return self.session.windows_of(self.pid)

    def key(self, *keys):
        for name in keys:
            if len(name) == 1 or name in self._TYPED:
                self.session.type_text(self._TYPED.get(name, name))
            else:
                self.session.press_combination(name)

    def send(self, text):
        self.session.type_text(text)

    def screenshot(self, name):
        path = os.path.join(OUT_DIR, name)

        def drawn():
            # The headless output draws a newly mapped window with its next frame; until then
            # the shot is the bare background.
            subprocess.run(["grim", path], check=True, timeout=60, env=self.session.env)
            spread = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                                    check=True, timeout=60, capture_output=True, text=True)
            return float(spread.stdout) > 0

        wait_until(drawn, f"the compositor to draw the window for {name}")
        return path


class WaylandSession(Session):
    """A headless sway with its own session and accessibility buses, and one long-lived wtype.

    sway refuses to run as root; main(unprivileged=True) runs the script as another user."""

    PLATFORM = "wayland"
    APP = WaylandApp

    def _start(self):
        self.env["HOME"] = self.runtime_dir
        self._start_buses()
        config = os.path.join(self.runtime_dir, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("output HEADLESS-1 resolution 1024x768\n")
        self.env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        stderr_path = os.path.join(self.runtime_dir, "sway.stderr")
        with open(stderr_path, "wb") as stderr:
            self.compositor = self._spawn(["sway", "-c", config], stderr=stderr)

        def sockets():
            if self.compositor.poll() is not None:
                with open(stderr_path, encoding="utf-8", errors="replace") as f:
                    raise AssertionError(f"sway ended with status {self.compositor.returncode}:\n{f.read()}")
            names = os.listdir(self.runtime_dir)
            display = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], ipc[0]) if display and ipc else None
        display, ipc = wait_until(sockets, "sway's sockets")
        self.env["WAYLAND_DISPLAY"] = display
        self.env["SWAYSOCK"] = os.path.join(self.runtime_dir, ipc)
        # A keyboard that stays plugged in, so the seat has one and the program gets keyboard focus.
        # (wtype reading stdin types in batches of 100 characters, so it cannot do the typing.)
        self._spawn(["wtype", "-"], stdin=subprocess.PIPE)
        self.sound_file = os.path.join(self.runtime_dir, "sound.raw")
        # The sound theme's player writes what it plays here instead of to a sound card.
        with open(os.path.join(self.runtime_dir, ".asoundrc"), "w", encoding="utf-8") as f:
            f.write(f'pcm.!default {{ type file slave.pcm "null" file "{self.sound_file}" format "raw" }}\n')

    _KEY_NAMES = {"\n": "Return", "\b": "BackSpace"}

    def type_text(self, text):
        """Types text in one go through one virtual keyboard, so no key of it can be lost."""
        args, run = [], ""
        for ch in text:
            if ch in self._KEY_NAMES:
                args += ([run] if run else []) + ["-k", self._KEY_NAMES[ch]]
                run = ""
            else:
                run += ch
        args += [run] if run else []
        if args:
            subprocess.run(["wtype", *args], env=self.env, check=True, timeout=DEFAULT_WAIT)

    def press_combination(self, name):
        """Presses a key by its name, with modifiers joined by '+' ("alt+g", "Escape", "alt")."""
        *modifiers, key = name.split("+")
        if key in ("alt", "ctrl", "shift", "logo"):
            modifiers, key = modifiers + [key], None
        args = [arg for m in modifiers for arg in ("-M", m)]
        if key is not None:
            args += ["-k", key]
        args += [arg for m in reversed(modifiers) for arg in ("-m", m)]
        subprocess.run(["wtype", *args], env=self.env, check=True, timeout=DEFAULT_WAIT)

    def windows_of(self, pid):
        """Titles of the program's mapped windows, as sway has them."""
        import json  # pylint: disable=import-outside-toplevel
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True,
                                         text=True, check=True, timeout=DEFAULT_WAIT).stdout)
        found, stack = [], [tree]
        while stack:
            node = stack.pop()
            if node.get("pid") == pid and node.get("visible"):
                found.append(node.get("name"))
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def sound_played(self):
        """Bytes of sound the last sound played left in the file (each sound starts it afresh)."""
        return os.path.getsize(self.sound_file) if os.path.exists(self.sound_file) else 0

    def forget_sound(self):
        if os.path.exists(self.sound_file):
            os.remove(self.sound_file)


UNPRIVILEGED_USER = "tapspire-e2e"
_CHILDREN = []


def _unprivileged_account():
    import pwd  # pylint: disable=import-outside-toplevel
    try:
        return pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        pass
    made = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                           "--shell", "/usr/sbin/nologin", UNPRIVILEGED_USER],
                          capture_output=True, check=False, timeout=60)
    try:
        return pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        print(f"could not add {UNPRIVILEGED_USER} ({made.stderr.decode().strip()}); using nobody",
              file=sys.stderr)
        return pwd.getpwnam("nobody")


def _rerun_unprivileged(script, rest):
    """Runs the calling script again as an unprivileged user, on copies it can read."""
    account = _unprivileged_account()
    workdir = tempfile.mkdtemp(prefix="tapspire-e2e-user-")
    try:
        os.chmod(workdir, 0o755)
        copies = {}
        for path in (BINARY, script, os.path.abspath(__file__)):
            copies[path] = shutil.copy2(path, workdir)
            os.chmod(copies[path], 0o755)
        helpers = os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness")
        if os.path.isdir(helpers):
            shutil.copytree(helpers, os.path.join(workdir, "harness"),
                            ignore=shutil.ignore_patterns("__pycache__"))
        out = os.path.join(workdir, "out")
        os.mkdir(out)
        os.chown(out, account.pw_uid, account.pw_gid)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": os.environ.get("LANG", "C.UTF-8"),
               "HOME": workdir}
        proc = subprocess.Popen([sys.executable, "-B", copies[script], "--binary", copies[BINARY], "--out", out,
                                 *rest], env=env, cwd=workdir, user=account.pw_uid, group=account.pw_gid,
                                extra_groups=[], start_new_session=True)
        _CHILDREN.append(proc)
        status = proc.wait()
        for name in os.listdir(out):
            shutil.copy(os.path.join(out, name), OUT_DIR)
        return status
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def _end_on_sigterm(signum, _frame):
    # unittest would record an exception raised here as one test's error and go on with the
    # next, so the sessions are ended here and the script leaves at once.
    for session in list(_SESSIONS):
        session.close()
    for child in _CHILDREN:
        _end_group(child)
    os._exit(128 + signum)


class SessionTestCase(unittest.TestCase):
    """One X server and bus session shared by a test class; each test launches its own program."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()


def main(unprivileged=False):
    """Parses the paths CMake passes, then runs the unittest cases of the calling script.

    With unprivileged set, a run as root hands the script over to an unprivileged user."""
    global BINARY, CLOSE_HELPER, BELL_HELPER, OUT_DIR  # pylint: disable=global-statement
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--close-helper")
    parser.add_argument("--bell-helper")
    parser.add_argument("--out", default=os.getcwd())
    args, rest = parser.parse_known_args()
    BINARY = os.path.abspath(args.binary)
    CLOSE_HELPER = args.close_helper and os.path.abspath(args.close_helper)
    BELL_HELPER = args.bell_helper and os.path.abspath(args.bell_helper)
    OUT_DIR = os.path.abspath(args.out)
    signal.signal(signal.SIGTERM, _end_on_sigterm)
    if unprivileged and os.geteuid() == 0:
        sys.exit(_rerun_unprivileged(os.path.abspath(sys.argv[0]), rest))
    # PyGObject's importer warns on every import under unittest's default warning filter.
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], warnings=False)
