"""A whole game of tapspire-blitz played with real key presses and read through AT-SPI."""

import itertools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402
from harness.common import CAPTION, FEEDBACK, MISS_TEXT, POINTS_TEXT, PROMPT, PROMPTS, SCORE, TYPED  # noqa: E402

# Ways of answering, taken in turn over the thirty prompts: the keys before Enter (a backspace
# character stands for Backspace) and whether that answer is right.
ANSWER_STYLES = [
    (lambda p: p, True),                                            # as shown
    (lambda p: p.lower(), True),                                    # lower case becomes upper
    (lambda p: p[:-1] + ("Y" if p.endswith("X") else "X"), False),  # wrong last letter
    (lambda p: p[:2] + "q\b" + p[2:].lower(), True),                # a slip put right
    (lambda p: "", False),                                          # Enter on an empty line
    (lambda p: "\b\b" + p + " ", False),                            # trailing space
]
ANSWERS = [(style(prompt), right) for prompt, (style, right) in zip(PROMPTS, itertools.cycle(ANSWER_STYLES))]
GAME_SCREENSHOT_AFTER = 11


def _dark(pixel):
    return sum(pixel) < 3 * 128


class FullGame(runner.SessionTestCase):
    def setUp(self):
        self.app = self.session.launch()
        self.addCleanup(self.app.stop)

    def test_idle_window_shows_caption_title_credit_zero_score_and_game_menu(self):
        app = self.app
        app.wait_idle(0)
        self.assertFalse(app.showing(FEEDBACK))
        self.assertEqual(self.session.xdotool("getwindowname", app.window), CAPTION)
        self.assertEqual(app.accessible.getChildAtIndex(0).name, CAPTION)

        pyatspi = self.session.pyatspi
        item, separator = pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_SEPARATOR
        menu_items = [(node.getRole(), node.name) for node in app.walk(app.accessible)
                      if node.getRole() in (item, separator)]
        self.assertEqual(menu_items, [(item, "ｹﾞｰﾑ(G)"), (item, "ｽﾀｰﾄ(S)"), (separator, ""), (item, "終了(X)")])

    def test_thirty_prompts_scored_then_result_then_idle_keeps_score_then_menu_exit(self):
        app = self.app
        app.wait_idle(0)
        app.screenshot("e2e-idle.png")
        app.start_game()

        total = 0
        for index, (keys, right) in enumerate(ANSWERS):
            prompt = PROMPTS[index]
            context = f"prompt {prompt!r} answered with {keys!r}"
            app.wait_text(PROMPT, prompt)
            feedback = app.answer(keys)
            if right:
                match = POINTS_TEXT.fullmatch(feedback)
                self.assertIsNotNone(match, f"{context}: feedback {feedback!r}")
                points = int(match.group(1))
                # Points are whole tenths of a second left, times the prompt's length.
                self.assertEqual(points % len(prompt), 0, context)
                self.assertLessEqual(points, 500 * len(prompt), context)
                total += points
            else:
                self.assertEqual(feedback, MISS_TEXT, context)
            self.assertEqual(app.text(SCORE), f"SCORE:{total}", context)
            if index == 0:
                app.wait_feedback_shown()
                common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback to hide again")
            if index == GAME_SCREENSHOT_AFTER:
                app.send(PROMPTS[index + 1][:6].lower())
                app.wait_text(TYPED, PROMPTS[index + 1][:6])
                app.screenshot("e2e-game.png")
                app.send("\b" * 6)
                app.wait_text(TYPED, "")

        dialog, text_label, buttons = app.wait_result_dialog()
        self.assertEqual(dialog.name, CAPTION)
        match = common.RESULT_TEXT.fullmatch(text_label.name)
        self.assertIsNotNone(match, f"result text {text_label.name!r}")
        self.assertEqual(int(match.group(1)), total)
        self.assertEqual([b.name for b in buttons], ["OK"])
        self.assertEqual(app.text(SCORE), f"SCORE:{total}")
        self.assertEqual(app.text(TYPED), "")
        self.assertEqual(len(app.visible_windows()), 2)

        app.dismiss_result(total)
        common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback to be hidden when idle")
        self.assertEqual(app.visible_windows(), [app.window])

        app.menu("x")
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())

    def test_score_line_and_feedback_are_drawn_whole_inside_the_window(self):
        app = self.app
        app.start_game()
        window_x, _, window_width, _ = app.window_geometry()
        overflowing = []
        for prompt in PROMPTS:
            feedback = app.answer(prompt)
            self.assertRegex(feedback, POINTS_TEXT)
            x, _, width, _ = app.extents(FEEDBACK)
            if x + width > window_x + window_width:
                overflowing.append((feedback, x + width - (window_x + window_width)))
            if len(app.text(SCORE)) >= len("SCORE:10000"):
                break
        with self.subTest("feedback"):
            self.assertEqual(overflowing, [], "feedback texts running past the window's right edge "
                                              "by that many pixels")

        score = app.text(SCORE)
        self.assertGreaterEqual(len(score), len("SCORE:10000"))
        x, y, width, height = app.extents(SCORE)
        # Two pixel columns just inside the box's right frame line, and the line itself.
        pixels = app.grab(x + width - 3, y + 2, 3, height - 4)
        self.assertTrue(all(_dark(row[2]) for row in pixels), "the frame line is not where AT-SPI puts it")
        with self.subTest("score line"):
            ink = sum(_dark(p) for row in pixels for p in row[:2])
            self.assertEqual(ink, 0, f"{score!r} is cut off at the right edge of its box")


if __name__ == "__main__":
    runner.main()
