"""A screen reader that is slow to answer for keys, as one is on a busy machine: Qt holds each
key until the reader says whether it takes it, and passes it on after 100 ms without an answer;
the reader's questions about what it was told come late too, some about objects already closed.
Every key must still reach the game, the terminal stay quiet, and the key log tell the delay.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, runner  # noqa: E402
from harness.common import POINTS_TEXT, PROMPT, PROMPTS, RESULT_TEXT, TYPED  # noqa: E402

# Longer than the 100 ms Qt waits for a reader's answer to a key.
READER_ANSWERS_AFTER_S = 0.15
LATE_ANSWER = re.compile(r"^tapspire\.keys: the screen reader did not answer for a key within 100 ms", re.M)
PLAYED = re.compile(r"^tapspire\.keys: key (\S+) press(?: repeat)? at \d+ ms, modifiers \S+: played as KeyAscii \d+", re.M)


# A screen reader of its own process: it listens to focus events, so Qt hands it every key, and
# answers for each key only after READER_ANSWERS_AFTER_S, leaving the key to the game.
READER = f"""
import sys, time
import pyatspi
pyatspi.Registry.registerEventListener(lambda event: None, "object:state-changed:focused")
def answer(event):
    time.sleep({READER_ANSWERS_AFTER_S})
    return False
pyatspi.Registry.registerKeystrokeListener(answer, mask=pyatspi.allModifiers(),
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True)
print("listening", flush=True)
pyatspi.Registry.start()
"""


class SlowScreenReader(runner.SessionTestCase):
    def setUp(self):
        reader = self.session._spawn([sys.executable, "-B", "-c", READER], stdout=subprocess.PIPE, text=True)
        self.addCleanup(common.end_group, reader)
        self.assertEqual(reader.stdout.readline().strip(), "listening", "the slow screen reader started")

    def launch(self, **env):
        app = self.session.launch(**env)
        self.addCleanup(app.stop)
        app.wait_idle(0)
        return app

    def test_every_key_of_a_whole_game_counts_and_nothing_is_printed(self):
        app = self.launch()
        app.menu_at_pace("s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        for prompt in PROMPTS:
            self.assertRegex(app.answer(prompt.lower()), POINTS_TEXT, f"the answer to {prompt}")
        _, text_label, _ = app.wait_result_dialog()
        score = RESULT_TEXT.fullmatch(text_label.name)
        self.assertIsNotNone(score, text_label.name)
        app.dismiss_result(int(score.group(1)))
        app.menu("x")
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())
        app.assert_quiet()

    def test_the_key_log_tells_each_key_the_reader_answered_late_for_and_where_it_went(self):
        app = self.launch(**guard.KEY_LOG)
        app.menu_at_pace("s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        word = PROMPTS[0].lower()
        app.answer(word)
        app.wait_texts({PROMPT: PROMPTS[1], TYPED: ""})

        log = app.stderr()
        played = PLAYED.findall(log)
        self.assertEqual(played, [letter.upper() for letter in word] + ["Return"], log)
        # Qt passes on every key held so far at the first answer that does not come in time.
        self.assertRegex(log, LATE_ANSWER)
        self.assertEqual([line for line in log.splitlines() if not line.startswith("tapspire.keys: ")], [], log)


if __name__ == "__main__":
    runner.main()
