"""Each place a key could be lost on its way to the game, made to happen on purpose: keys typed
while the menu closes and the program is stopped, an Enter that still carries Alt from the menu,
and a window manager that leaves the keyboard with nobody as the menu closes. Each key belongs
to the game, and the game's key log says where each one went. Keys typed after the last Enter,
while the result message waits for its frame's size from a slow window manager, belong to nobody:
the message ignores them, stays up, and the log tells each one's fate.
"""

import os
import re
import select
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, runner  # noqa: E402
from harness.common import FEEDBACK, MISS_TEXT, PROMPT, PROMPTS, TYPED  # noqa: E402

FAKE_MANAGER = os.environ.get("TAPSPIRE_FAKE_MANAGER")


KEY_LINE = re.compile(r"^tapspire\.keys: key (\S+) press(?: repeat)? at (\d+) ms, modifiers (\S+): (.*)$", re.M)
# A fast typist's keys right behind the last Enter, the message not up yet.
HURRIED = ("Return", "a", "space", "Return")
HURRIED_NAMES = ["Return", "A", "Space", "Return"]
BEFORE_THE_MESSAGE = ("ignored: typed before the result message had the keyboard "
                      "(dropped by Qt, which gives no key to a window behind a modal one)")


def read_line(proc, what):
    """The next line the helper prints, within the default wait."""
    ready, _, _ = select.select([proc.stdout], [], [], common.DEFAULT_WAIT)
    if not ready:
        raise AssertionError(f"the fake window manager said nothing of {what}")
    return proc.stdout.readline().decode().strip()


def told(app, key, fate):
    """The key log's lines for presses of key with that fate (a pattern), and their modifiers."""
    return re.findall(rf"^tapspire\.keys: key {key} press(?: repeat)? at \d+ ms, modifiers (\S+): {fate}$",
                      app.stderr(), re.M)


class KeysOnTheirWayToTheGame(runner.SessionTestCase):
    def launch(self):
        app = self.session.launch(**guard.KEY_LOG)
        self.addCleanup(app.stop)
        app.wait_idle(0)
        return app

    def test_enter_with_alt_still_held_from_the_menu_judges_the_entry(self):
        app = self.launch()

        self.session.xdotool("keydown", "alt", "key", "g", "s", "Return", "keyup", "alt")

        app.wait_texts({PROMPT: PROMPTS[1], TYPED: "", FEEDBACK: MISS_TEXT})
        self.assertEqual(told(app, "Return", r"played as KeyAscii 13(?:, handed back from a closing menu)?"), ["Alt"],
                         app.stderr())

    def test_keys_typed_while_the_program_is_stopped_after_the_menu_pick_are_played(self):
        app = self.launch()
        app.start_game()
        app.send("ap")
        app.wait_text(TYPED, "AP")

        with app.held_still():
            # The pick and everything after it queue while the menu still holds the keyboard.
            app.key("alt+g", "s")
            app.send("apple")
            app.key("Return")

        app.wait_texts({PROMPT: PROMPTS[1], TYPED: ""})
        self.assertRegex(app.text(FEEDBACK), common.POINTS_TEXT)
        played = told(app, r"\S+", r"played as KeyAscii \d+(?:, handed back from a closing menu)?")
        # A, P before the menu; A, P, P, L, E and Enter after it.
        self.assertEqual(len(played), 2 + 6, app.stderr())

    @unittest.skipUnless(FAKE_MANAGER, "the fake window manager is built with the tests")
    def test_keyboard_left_with_nobody_as_the_menu_closes_comes_back_to_the_game(self):
        manager = self.session._spawn([FAKE_MANAGER, "--focus-nowhere-after-popups"],  # pylint: disable=protected-access
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.assertEqual(manager.stdout.readline().strip(), b"ready")
        self.addCleanup(manager.wait, timeout=common.DEFAULT_WAIT)
        # The manager leaves once its input ends.
        self.addCleanup(manager.stdin.close)
        app = self.launch()
        common.wait_until(app.has_keyboard, "the game to have the keyboard")

        app.menu("s")
        self.assertEqual(manager.stdout.readline().strip(), b"focus nowhere")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})

        common.wait_until(app.has_keyboard, "the game to take the keyboard back", describe=app.stderr)
        self.assertIn("the keyboard went to nobody as the menu closed: taken back for the game", app.stderr())
        app.send("apple")
        app.key("Return")
        app.wait_texts({PROMPT: PROMPTS[1], TYPED: ""})
        self.assertRegex(app.text(FEEDBACK), common.POINTS_TEXT)

    @unittest.skipUnless(FAKE_MANAGER, "the fake window manager is built with the tests")
    def test_keys_typed_while_the_result_message_waits_for_its_frame_leave_it_up_and_are_told(self):
        # Unbuffered, so that what is waiting to be read is what the manager has printed.
        manager = self.session._spawn([FAKE_MANAGER, "--answer-frame-requests-after", "500"],  # pylint: disable=protected-access
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.assertEqual(manager.stdout.readline().strip(), b"ready")
        self.addCleanup(manager.wait, timeout=common.DEFAULT_WAIT)
        self.addCleanup(manager.stdin.close)
        app = self.launch()
        # The game window asked before it was first shown.
        self.assertEqual([read_line(manager, "the game window"), read_line(manager, "the game window")],
                         ["asked", "answered"])
        app.start_game()
        app.miss_through(0, len(PROMPTS) - 1)

        app.key("Return")
        self.assertEqual(read_line(manager, "the result message"), "asked")
        app.key(*HURRIED)
        # Sent within the manager's half second: the message waited for it with the keys held.
        self.assertEqual(select.select([manager.stdout], [], [], 0)[0], [], "the answer came before the keys were sent")
        self.assertEqual(read_line(manager, "the result message"), "answered")

        app.wait_result_dialog()

        def after_last_enter():
            lines = KEY_LINE.findall(app.stderr())
            last = max(i for i, line in enumerate(lines) if line[0] == "Return" and line[3] == "played as KeyAscii 13")
            return lines[last + 1:] if len(lines) - last - 1 >= len(HURRIED) else None
        hurried = common.wait_until(after_last_enter, "a fate for each key typed behind the last Enter",
                                    describe=app.stderr)
        self.assertEqual([name for name, _, _, _ in hurried], HURRIED_NAMES, app.stderr())
        self.assertEqual({fate for _, _, _, fate in hurried}, {BEFORE_THE_MESSAGE}, app.stderr())
        # Told in the order they were typed, by the server's clock.
        times = [int(ms) for _, ms, _, _ in hurried]
        self.assertEqual(times, sorted(times))

        guard.wait_out(app)
        self.assertIsNotNone(app.result_dialog(), "a hurried key closed the result message")
        app.dismiss_result(0)


if __name__ == "__main__":
    runner.main()
