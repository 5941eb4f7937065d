"""The running program: started, typed at through XTest, its menu worked, its window found through
X, and played as a player plays it; what it shows is read through harness.reading."""

import contextlib
import os
import re
import signal
import subprocess
import time

from harness import common, guard
from harness.common import (CAPTION, DEFAULT_WAIT, FEEDBACK, POLL_INTERVAL, PROMPT, PROMPTS, SCORE, TYPED, end_group,
                            keysyms_for, typed_line_after, wait_until)
from harness.reading import AccessibleReading


def grab_screen(session, x, y, width, height):
    """The pixels of an X session's screen in a rectangle, as rows of (red, green, blue) bytes."""
    ppm = subprocess.run(["import", "-display", session.display, "-window", "root",
                          "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                         env=session.env, capture_output=True, check=True, timeout=60).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    if header is None or (int(header.group(1)), int(header.group(2))) != (width, height):
        raise AssertionError(f"unexpected screen grab header {ppm[:20]!r}")
    data = ppm[header.end():]
    return [[tuple(data[(row * width + col) * 3:(row * width + col) * 3 + 3]) for col in range(width)]
            for row in range(height)]


class App(AccessibleReading):
    """One running tapspire-blitz and its window as seen through X and AT-SPI."""

    def __init__(self, session, proc, stderr_path):
        self.session = session
        self.proc = proc
        self.pid = proc.pid
        self.stderr_path = stderr_path
        self.window = None
        self.accessible = None
        self.labels = {}
        # When the test last found a result message shown.
        self.result_seen_at = None

    # --- start-up -------------------------------------------------------------------------

    def _attach(self):
        self.window = wait_until(self._single_visible_window, "the main window to be mapped",
                                 describe=self.stderr)
        # The program takes the keyboard itself, as it must without a window manager.
        wait_until(self.has_keyboard, "the main window to take the keyboard", describe=self.stderr)
        self._find_program_on_the_bus()

    def _single_visible_window(self):
        self.check_running()
        windows = self.visible_windows()
        return windows[0] if len(windows) == 1 else None

    # --- state ----------------------------------------------------------------------------

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def assert_quiet(self):
        """A game started with no logging rules, as a player starts it, prints nothing."""
        if "QT_LOGGING_RULES" in (getattr(self, "env", None) or {}):
            raise AssertionError("the game was launched with logging rules; a player's has none")
        said = self.stderr()
        if said:
            lines = said.splitlines()
            raise AssertionError(f"tapspire-blitz printed {len(lines)} lines on stderr:\n" + "\n".join(lines[:20]))

    def check_running(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"tapspire-blitz ended with status {self.proc.returncode}; "
                                 f"stderr:\n{self.stderr()}")

    def visible_windows(self):
        # Without --all, xdotool lists windows that meet any one of the conditions.
        out = self.session.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.pid),
                                   "--name", f"^{CAPTION}$", check=False)
        return out.split()

    def window_geometry(self):
        """Screen rectangle (x, y, width, height) of the main window, as the X server has it."""
        return self.session.geometry_of(self.window)

    def frame_geometry(self, window=None):
        """Screen rectangle (x, y, width, height) of a window with the frame its window manager drew."""
        window = window or self.window
        x, y, width, height = self.session.geometry_of(window)
        extents = self.session.xprop("-id", window, "_NET_FRAME_EXTENTS")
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

    def menu_at_pace(self, item_key=None):
        """Opens the game menu, and picks an item if given, the way a person does: key by key,
        the item once the menu is seen. Alt+G is pressed once: the menu must open on it, with a
        screen reader listening too (Qt then posts the press of Alt again after the menu opened)."""
        self.session.xdotool("keydown", "alt")
        self.key("g")
        self.session.xdotool("keyup", "alt")
        wait_until(self.menu_open, "the game menu to open on one Alt+G", describe=self.stderr)
        if item_key:
            self.key(item_key)

    @contextlib.contextmanager
    def held_still(self):
        """Stops the program while the block runs, as a busy program is still: input sent then
        is all queued before the program handles the first of it."""
        self.proc.send_signal(signal.SIGSTOP)
        try:
            yield
        finally:
            self.proc.send_signal(signal.SIGCONT)

    def sleeping(self):
        """Whether every thread of the program sleeps, waiting for events or for an answer: none
        runs or is ready to run."""
        states = []
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/stat", encoding="ascii") as f:
                    # The state follows the command name, which is in parentheses.
                    states.append(f.read().rpartition(")")[2].split()[0])
            except FileNotFoundError:
                continue
        return bool(states) and all(state in ("S", "D") for state in states)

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

    def miss_through(self, first=0, stop=len(PROMPTS)):
        """Presses Enter with nothing typed on each prompt from number first up to stop (not
        included), each once it is shown; then waits for the prompt after them, if there is one."""
        for index in range(first, stop):
            self.wait_text(PROMPT, PROMPTS[index])
            self.key("Return")
        if stop < len(PROMPTS):
            self.wait_text(PROMPT, PROMPTS[stop])

    def finish_with_misses(self):
        """From a fresh game, ends it quickly with an empty answer to every prompt."""
        self.miss_through()
        return self.wait_result_dialog()

    def has_keyboard(self):
        """Whether the X server sends the keyboard to the main window."""
        return self.session.xdotool("getwindowfocus", check=False) == self.window

    def play_again_then_quit(self):
        """After a game: Start again, type a little, leave through the menu; the exit status."""
        self.start_game()
        self.send("app")
        self.wait_texts({TYPED: "APP", SCORE: "SCORE:0"})
        self.menu("x")
        status, _ = self.wait_exit()
        return status

    def dismiss_result(self, score):
        """Presses OK on the result message once it may be dismissed, and waits for the idle screen.

        The program must hand the keyboard back to its main window by itself."""
        guard.wait_out(self)
        self.key("Return")
        self.wait_no_result_dialog()
        self.wait_idle(score)
        wait_until(self.has_keyboard, "the main window to have the keyboard back")

    def request_close(self, window=None):
        """Sends WM_DELETE_WINDOW, as a window manager does when the close button is pressed."""
        subprocess.run([common.CLOSE_HELPER, window or self.window], env=self.session.env,
                       check=True, timeout=DEFAULT_WAIT)

    def grab(self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of (red, green, blue) bytes."""
        return grab_screen(self.session, x, y, width, height)

    def screenshot(self, name):
        path = os.path.join(common.OUT_DIR, name)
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
        end_group(self.proc)

