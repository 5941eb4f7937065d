"""tapspire-blitz under real X11 window managers, driven like a keyboard player would.

One test class per window manager; the command line names the class to run.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner, x11  # noqa: E402
from harness.common import PROMPT, PROMPTS, SCORE, TYPED  # noqa: E402

SCREEN_CENTRE = (512, 384)  # of the tests' 1024x768 screen, which has no panels
CENTRING_TOLERANCE = 2
# Two Enters as a fast typist presses them at the end of a word, in seconds apart.
DOUBLE_PRESS_GAP = 0.12
# Long enough for the X server's key repeat (660 ms delay) to send several repeats.
HOLD = 1.5
# How long a position is watched for a jump after the window appeared.
JUMP_WATCH = 0.5
# Keys can only go astray when they overtake the menu's closing, which they do about every other
# time at full speed; this many tries make a lost key all but certain to show.
MENU_RACE_ROUNDS = 4

MINIMISE_AND_MAXIMISE = ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                         "_NET_WM_ACTION_MAXIMIZE_VERT")


def centre(rect):
    x, y, width, height = rect
    return x + width / 2, y + height / 2


class UnderWindowManager:
    """What must hold under every window manager; a subclass names the manager."""

    WM = None

    @classmethod
    def setUpClass(cls):
        cls.session = x11.WmSession(cls.WM)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.app = self.session.launch()
        self.addCleanup(self.app.stop)

    def play_to_last_prompt(self, app=None):
        app = app or self.app
        app.start_game()
        for index in range(len(PROMPTS) - 1):
            app.wait_text(PROMPT, PROMPTS[index])
            app.key("Return")
        app.wait_text(PROMPT, PROMPTS[-1])

    def assert_result_stays(self, why):
        time.sleep(common.RESULT_GUARD)
        self.assertIsNotNone(self.app.result_dialog(), f"the result message closed after {why}")

    def assert_typing_reaches_the_game(self, keys="apple"):
        app = self.app
        app.send("\b" * 20 + keys)
        app.wait_text(TYPED, keys.upper())

    def switch_to_other_window(self, window):
        """The player clicks another application's window."""
        self.session.xdotool("windowactivate", "--sync", window)
        common.wait_until(lambda: self.session.active_window() == window, "the other window to be active")

    # --- 3. placement ---------------------------------------------------------------------

    def test_whole_frame_appears_centred_on_the_screen_and_stays(self):
        app = self.app
        seen = set()
        deadline = time.monotonic() + JUMP_WATCH
        while time.monotonic() < deadline:
            seen.add(app.frame_geometry())
        self.assertEqual(len(seen), 1, f"the window moved after it appeared: {sorted(seen)}")
        frame = seen.pop()
        self.assert_frame_centred(frame)
        # The window manager framed the window where the program asked before it was mapped.
        x, y, _, _ = app.window_geometry()
        hints = x11.xprop_value(self.session.env, "-id", app.window, "WM_NORMAL_HINTS") or ""
        self.assertIn(f"user specified location: {x}, {y}", hints)

    def test_result_message_appears_centred_over_the_game_window(self):
        self.assert_result_centred(self.app)

    def test_at_double_scale_window_and_result_message_are_centred_too(self):
        app = self.session.launch(QT_SCALE_FACTOR="2")
        self.addCleanup(app.stop)
        self.assert_frame_centred(app.frame_geometry())
        self.assert_result_centred(app)

    def assert_frame_centred(self, frame):
        dx, dy = (c - s for c, s in zip(centre(frame), SCREEN_CENTRE))
        self.assertLessEqual(max(abs(dx), abs(dy)), CENTRING_TOLERANCE,
                             f"frame {frame} is off the screen's centre by ({dx}, {dy})")

    def assert_result_centred(self, app):
        self.play_to_last_prompt(app)
        app.key("Return")
        app.wait_result_dialog()
        box = common.wait_until(app.result_window, "the result message's window")
        dx, dy = (b - w for b, w in zip(centre(app.frame_geometry(box)), centre(app.frame_geometry())))
        self.assertLessEqual(max(abs(dx), abs(dy)), CENTRING_TOLERANCE,
                             f"the result message is off the window's centre by ({dx}, {dy})")
        app.dismiss_result(0)

    # --- 1. keys ----------------------------------------------------------------------------

    def test_lone_alt_tap_escape_from_the_menu_and_f10_leave_typing_with_the_game(self):
        app = self.app
        app.start_game()
        app.key("alt")
        app.send("orange")
        app.wait_text(TYPED, "ORANGE")
        app.key("alt+g", "Escape")
        app.send(" go")
        app.wait_text(TYPED, "ORANGE GO")
        app.key("Return")
        app.wait_texts({PROMPT: PROMPTS[1], TYPED: "", SCORE: "SCORE:0"})
        # F10 opens the menu like Alt+G; its items still answer to their access keys.
        app.key("F10", "s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        app.send("apple")
        app.wait_text(TYPED, "APPLE")

    def test_keys_typed_straight_on_after_a_menu_pick_or_escape_all_arrive(self):
        app = self.app
        app.start_game()
        for _ in range(MENU_RACE_ROUNDS):
            # One burst each, no pause: the menu is still open when the first letters arrive.
            app.key("alt+g", "s", *common.keysyms_for("apple"))
            app.wait_texts({PROMPT: PROMPTS[0], TYPED: "APPLE", SCORE: "SCORE:0"})
            app.key("alt+g", "Escape", *common.keysyms_for(" go"))
            app.wait_text(TYPED, "APPLE GO")

    # --- 2. the result message ---------------------------------------------------------------

    def test_double_or_held_enter_on_the_last_word_leaves_the_result_open(self):
        app = self.app
        self.play_to_last_prompt()
        self.session.xdotool("key", "--delay", str(int(DOUBLE_PRESS_GAP * 1000)), "Return", "Return")
        app.wait_result_dialog()
        self.assert_result_stays("a double Enter")
        app.dismiss_result(0)

        self.play_to_last_prompt()
        self.session.xdotool("keydown", "Return")
        try:
            app.wait_result_dialog()
            time.sleep(HOLD)
        finally:
            self.session.xdotool("keyup", "Return")
        self.assert_result_stays("a held Enter")
        app.dismiss_result(0)

    # --- 4. frame ---------------------------------------------------------------------------

    def test_window_offers_no_maximise_and_no_minimise(self):
        actions = x11.xprop_value(self.session.env, "-id", self.app.window, "_NET_WM_ALLOWED_ACTIONS") or ""
        for action in MINIMISE_AND_MAXIMISE:
            self.assertNotIn(action, actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)

    # --- 5. reachability ------------------------------------------------------------------

    def test_window_stays_on_the_taskbar_these_managers_tie_to_alt_tab(self):
        # Each of them leaves a window that skips the taskbar (openbox: one of the toolbar type
        # the frame needs) out of Alt+Tab.
        state = x11.xprop_value(self.session.env, "-id", self.app.window, "_NET_WM_STATE") or ""
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", state)

    def test_alt_tab_from_another_window_returns_the_keyboard_to_the_game(self):
        app = self.app
        app.start_game()
        _, other = self.session.start_xterm()
        self.switch_to_other_window(other)
        self.session.xdotool("key", "alt+Tab")
        common.wait_until(app.has_keyboard, "Alt+Tab to return to the game",
                       describe=lambda: f"active window {self.session.active_window()}")
        self.assert_typing_reaches_the_game()

    def test_keyboard_is_back_in_the_game_after_the_result_with_another_window_open(self):
        app = self.app
        xterm, other = self.session.start_xterm()
        self.addCleanup(common.end_group, xterm)
        self.switch_to_other_window(other)
        self.session.xdotool("key", "alt+Tab")
        common.wait_until(app.has_keyboard, "Alt+Tab to return to the game")
        self.play_to_last_prompt()
        app.key("Return")
        app.wait_result_dialog()
        app.dismiss_result(0)
        app.start_game()
        self.assert_typing_reaches_the_game()

    # --- 6. sound ---------------------------------------------------------------------------

    def test_start_rings_the_bell_each_time(self):
        app = self.app
        bells = self.session.watch_bell()
        app.start_game()
        common.wait_until(lambda: bells() >= 1, "the bell on Start")
        app.send("app")
        app.menu("s")
        common.wait_until(lambda: bells() >= 2, "the bell on a second Start")
        self.assertEqual(bells(), 2)


class Openbox(UnderWindowManager, unittest.TestCase):
    WM = "openbox"


class Metacity(UnderWindowManager, unittest.TestCase):
    WM = "metacity"


class Xfwm4(UnderWindowManager, unittest.TestCase):
    WM = "xfwm4"


if __name__ == "__main__":
    runner.main()
