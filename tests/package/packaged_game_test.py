"""The packaged tapspire-blitz, unpacked into a scratch root, plays a short game under Xvfb, and
the packaged tapspire-verify reads back the score code that game showed."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import runner  # noqa: E402
from harness.common import POINTS_TEXT, PROMPT, PROMPTS, SCORE  # noqa: E402

CODE_IN_RESULT = re.compile(r"Finish! Your Score=(\d+)\nPassword: (TB-\d{3}-\d{3}-18\d{3})")

# Filled from the command line before unittest sees it.
VERIFY = None


class PackagedGame(runner.SessionTestCase):
    def test_one_right_answer_then_misses_gives_a_code_the_packaged_checker_accepts(self):
        app = self.session.launch()
        self.addCleanup(app.stop)
        app.wait_idle(0)

        app.start_game()
        feedback = app.answer(PROMPTS[0])
        match = POINTS_TEXT.fullmatch(feedback)
        self.assertIsNotNone(match, f"feedback {feedback!r}")
        points = int(match.group(1))
        self.assertEqual(points % len(PROMPTS[0]), 0)
        self.assertEqual(app.text(SCORE), f"SCORE:{points}")
        app.wait_feedback_shown()
        for prompt in PROMPTS[1:]:
            app.wait_text(PROMPT, prompt)
            app.key("Return")

        _, text_label, _ = app.wait_result_dialog()
        result = CODE_IN_RESULT.fullmatch(text_label.name)
        self.assertIsNotNone(result, f"result text {text_label.name!r}")
        self.assertEqual(int(result.group(1)), points)
        code = result.group(2)

        checked = subprocess.run([VERIFY, code], capture_output=True, text=True, timeout=30, check=False)
        self.assertEqual((checked.returncode, checked.stdout, checked.stderr), (0, f"{code} {points}\n", ""))

        app.dismiss_result(points)
        app.menu("x")
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())


if __name__ == "__main__":
    if "--verify" in sys.argv:
        at = sys.argv.index("--verify")
        VERIFY = os.path.abspath(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    if VERIFY is None:
        sys.exit("usage: packaged_game_test.py --binary PATH --verify PATH")
    runner.main()
