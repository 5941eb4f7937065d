"""A game of tapspire-blitz played with the Orca screen reader running, checked by what it says."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, orca, runner  # noqa: E402
from harness.common import MISS_TEXT, PROMPTS  # noqa: E402

# What Orca says is compared without the full stop some of its releases end every object with
# (the feedback's own stop in "Get NPts." stays, but at the very end it cannot be told from
# Orca's). Orca keeps the message box's line break followed by its debug file's indentation.
POINTS_AND_NEXT = re.compile(r"Get (\d+)Pts\. ORANGE")
# The last entry's feedback opens the result message's text, as Orca reads a message out.
LAST_ENTRY = r"Last entry: Get (\d+)Pts\."
# A quick typist's pace. Keys sent all at once can stall Orca: it answers each key before the
# program may go on, and asks the program about the focus meanwhile.
KEY_PACE = 0.1
# The game's window as Orca names it when it comes to the front; Debian 13's Orca leaves out the
# role when the window comes back from the result message.
GAME_WINDOW = re.compile(r"Tapspire Blitz( frame)?")
RESULT = re.compile(r"Finish! Your Score=(\d+)\s+Password: TB-\d{3}-\d{3}-18\d{3}")
LAST_ENTRY_AND_RESULT = re.compile(rf"{LAST_ENTRY}\s+{RESULT.pattern}")


class OrcaSpeaks(runner.SessionTestCase):
    @classmethod
    def setUpClass(cls):
        if orca.Orca.another_running():
            raise unittest.SkipTest("Orca runs once per user and another one is running")
        super().setUpClass()
        try:
            cls.orca = orca.Orca(cls.session)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.orca.close()
        super().tearDownClass()

    def type_at_pace(self, text):
        for key in common.keysyms_for(text):
            self.session.xdotool("key", key)
            time.sleep(KEY_PACE)

    def test_a_game_is_spoken_prompt_by_prompt_with_its_feedback_and_result(self):
        orca, session = self.orca, self.session
        app = session.launch()
        self.addCleanup(app.stop)
        # Each step waits for Orca to finish speaking, as a listening player does.
        at, _ = orca.wait_said(common.CAPTION, role="frame")
        orca.wait_quiet()

        app.menu_at_pace()
        at, _ = orca.wait_said("Start", orca.wait_said("ｽﾀｰﾄ(S)", at)[0])
        orca.wait_quiet()
        app.key("s")
        at, _ = orca.wait_said("APPLE", at)
        orca.wait_quiet()

        self.type_at_pace("apple\n")
        at, _ = orca.wait_said(POINTS_AND_NEXT, at)
        orca.wait_quiet()
        # The second miss follows while the first one is still on the screen.
        app.key("Return")
        at, _ = orca.wait_said(f"{MISS_TEXT} {PROMPTS[2]}", at)
        app.key("Return")
        at, _ = orca.wait_said(f"{MISS_TEXT} {PROMPTS[3]}", at)

        for index in range(3, len(PROMPTS) - 1):
            orca.wait_quiet(0.5)
            app.wait_text(common.PROMPT, PROMPTS[index])
            app.key("Return")
            at, _ = orca.wait_said(f"{MISS_TEXT} {PROMPTS[index + 1]}", at)
        orca.wait_quiet()

        self.type_at_pace(PROMPTS[-1].lower() + "\n")
        last_entry = at
        # The result message that ends the game, its text opened by the last entry's feedback.
        at, _ = orca.wait_said(common.CAPTION, last_entry, role="alert")
        at, said = orca.wait_said(LAST_ENTRY_AND_RESULT, at)
        self.assertFalse([text for text in orca.utterances()[last_entry + 1:at] if "Pts" in text or "Finish!" in text],
                         "the last entry's feedback or the result was said apart, ahead of the two together")
        heard = LAST_ENTRY_AND_RESULT.fullmatch(said)

        # The result message ignores Enter for a moment after it appears, so that an Enter
        # meant for the last word cannot close it unread.
        guard.wait_out(app)
        app.key("Return")
        orca.wait_said(GAME_WINDOW, at)
        app.wait_idle(int(heard.group(2)))


if __name__ == "__main__":
    runner.main()
