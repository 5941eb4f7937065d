"""The running program and its window, read through X and AT-SPI and typed at through XTest."""

import contextlib
import os
import re
import signal
import subprocess
import time

from harness import common, guard
from harness.common import (CAPTION, CREDIT_LINE, DEFAULT_WAIT, FEEDBACK, IDLE_PROMPT, POLL_INTERVAL, PROMPT,
                            PROMPTS, SCORE, TYPED, end_group, keysyms_for, typed_line_after,
                            wait_until)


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
        # When the test last found a result message shown.
        self.result_seen_at = None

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
            if (node.getRole() == self.session.pyatspi.ROLE_LABEL
                    and node.description in (PROMPT, TYPED, FEEDBACK, SCORE)):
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
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        self.accessible.clear_cache()
        for i in range(self.accessible.childCount):
            try:
                shown = self._result_dialog_in(self.accessible.getChildAtIndex(i))
            except GLib.GError as error:
                # A message that closes while it is read is gone from the tree by the next look.
                if "No such object path" not in str(error):
                    raise
                continue
            if shown is not None:
                return shown
        return None

    def _result_dialog_in(self, top):
        pyatspi = self.session.pyatspi
        if top is None or top.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
            return None
        if not top.getState().contains(pyatspi.STATE_SHOWING):
            return None
        text_label, buttons = None, []
        for node in self.walk(top):
            role = node.getRole()
            if role == pyatspi.ROLE_LABEL and node.name.startswith("Finish!"):
                text_label = node
            elif role == pyatspi.ROLE_PUSH_BUTTON:
                buttons.append(node)
        return (top, text_label, buttons) if text_label is not None else None

    def wait_result_dialog(self):
        def shown():
            self.check_running()
            return self.result_dialog()
        found = wait_until(shown, "the result message", describe=self.texts)
        self.result_seen_at = time.monotonic()
        return found

    def message_active(self):
        """Whether the shown result message is the active window, the one the keyboard goes to."""
        shown = self.result_dialog()
        if shown is None:
            return False
        shown[0].clear_cache()
        return shown[0].getState().contains(self.session.pyatspi.STATE_ACTIVE)

    def message_text_focused(self):
        """Whether the shown result message's text has the keyboard focus."""
        shown = self.result_dialog()
        if shown is None:
            return False
        text_label = shown[1]
        text_label.clear_cache()
        return text_label.getState().contains(self.session.pyatspi.STATE_FOCUSED)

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

    def menu_open(self):
        self.accessible.clear_cache()
        for node in self.walk(self.accessible):
            if node.getRole() == self.session.pyatspi.ROLE_POPUP_MENU:
                return node.getState().contains(self.session.pyatspi.STATE_SHOWING)
        return False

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

    def finish_with_misses(self):
        """From a fresh game, ends it quickly with an empty answer to every prompt."""
        for index in range(len(PROMPTS)):
            self.wait_text(PROMPT, PROMPTS[index])
            self.key("Return")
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

