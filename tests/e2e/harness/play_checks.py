"""The whole game every desktop's test plays, as a player plays it from the keyboard."""

from harness import common
from harness.common import FEEDBACK, POINTS_TEXT, PROMPTS, RESULT_TEXT


class WholeGameChecks:
    """A whole game on the test class's desktop, started with no logging rules as a player starts
    it: a right answer scored and flashed, every other prompt missed, the result message read and
    dismissed, a second game begun, and out through the menu with status 0 and nothing printed.
    The game is the one the class's setUp started (self.app), or else one from its launch()."""

    def test_keys_play_a_whole_game_then_exit_from_the_menu_printing_nothing(self):
        app = self.app if getattr(self, "app", None) is not None else self.launch()
        app.wait_idle(0)
        app.start_game()
        # A lone Alt tap leaves the keyboard with the game.
        app.key("alt")
        feedback = app.answer(PROMPTS[0].lower())
        self.assertRegex(feedback, POINTS_TEXT)
        app.wait_feedback_shown()
        common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback to hide again")
        app.miss_through(1)
        _, text_label, _ = app.wait_result_dialog()
        self.assertRegex(text_label.name, RESULT_TEXT)
        app.dismiss_result(int(RESULT_TEXT.fullmatch(text_label.name).group(1)))
        self.assertEqual(app.play_again_then_quit(), 0, app.stderr())
        app.assert_quiet()
