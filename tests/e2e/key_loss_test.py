"""Each place a key could be lost on its way to the game, made to happen on purpose: keys typed
while the menu closes and the program is stopped, an Enter that still carries Alt from the menu,
and a window manager that leaves the keyboard with nobody as the menu closes. Each key belongs
to the game, and the game's key log says where each one went.
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, runner  # noqa: E402
from harness.common import FEEDBACK, MISS_TEXT, PROMPT, PROMPTS, TYPED  # noqa: E402

FAKE_MANAGER = os.environ.get("TAPSPIRE_FAKE_MANAGER")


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


if __name__ == "__main__":
    runner.main()
