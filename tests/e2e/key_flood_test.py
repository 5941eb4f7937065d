"""tapspire-blitz under a flood of XTest key events sent as fast as the X server takes them."""

import os
import random
import string
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402
from harness.common import FEEDBACK, MISS_TEXT, POINTS_TEXT, PROMPT, PROMPTS, SCORE, TYPED  # noqa: E402

FLOOD_KEYS = 20_000
SEED = 20240611
# A flood of 20,000 keys takes the program seconds to work through; this only bounds a hang.
FLOOD_WAIT = 60.0
# Growth allowed between the end of the first flood and the end of the second, identical one.
RSS_MARGIN_KIB = 2048
# Typed after a flood to learn when the program has caught up; no flood types it.
SENTINEL = "SENTINEL"

JUNK = (list(string.digits)
        + ["comma", "period", "minus", "slash", "semicolon", "apostrophe", "bracketleft",
           "bracketright", "equal", "backslash", "grave", "exclam", "at", "numbersign", "dollar",
           "question", "asterisk", "parenleft", "underscore", "plus", "colon", "quotedbl"]
        # F10 opens the menu, as Alt+G does.
        + [f"F{n}" for n in range(1, 13) if n != 10]
        + ["Tab", "Escape", "Left", "Right", "Up", "Down", "Home", "End", "Insert", "Delete",
           "Prior", "Next", "KP_1", "KP_Add"])


class GameModel:
    """What the window must show after a run of keys, by the game's rules."""

    def __init__(self):
        self.in_game = False
        self.question = 0
        self.typed = ""
        self.last_hit = None
        self.longest_typed = 0

    def start(self):
        self.in_game, self.question, self.typed, self.last_hit = True, 0, "", None

    def letter(self, ch):
        if self.in_game:
            self.typed += ch.upper()
            self.longest_typed = max(self.longest_typed, len(self.typed))

    def backspace(self):
        self.typed = self.typed[:-1]

    def enter(self):
        if self.in_game:
            self.last_hit = self.typed == PROMPTS[self.question]
            self.question += 1
            self.typed = ""

    def expected(self):
        if not self.in_game:
            return {PROMPT: common.IDLE_PROMPT, TYPED: common.CREDIT_LINE}
        feedback = {None: "", False: MISS_TEXT, True: POINTS_TEXT}[self.last_hit]
        return {PROMPT: PROMPTS[self.question], TYPED: self.typed, FEEDBACK: feedback}


def flood(rng, count):
    """Key names for xdotool, checkpoints (number of keys sent, labels expected then) and the
    longest typed line on the way.

    Every restart is Enter, Alt+G, S. The checkpoint after that Enter shows a later prompt than
    any state since the previous restart, and the one after S shows the first prompt again, so
    each can only be reached once every key before it has been handled. The game never reaches
    the result message: it would take the keyboard focus, and with no window manager nothing
    gives it back."""
    keys, model, checkpoints = [], GameModel(), []

    def restart():
        keys.append("Return")
        model.enter()
        checkpoints.append((len(keys), model.expected()))
        keys.extend(["alt+g", "s"])
        model.start()
        checkpoints.append((len(keys), model.expected()))

    restart()
    # The Enter that opens a flood means nothing when the game is idle; only S is checked.
    del checkpoints[0]
    last_enter_allowed = len(PROMPTS) - 3
    while len(keys) < count:
        roll = rng.random()
        if roll < 0.005:
            restart()
        elif roll < 0.06:
            if model.question >= last_enter_allowed:
                restart()
            elif roll < 0.008:
                # A right answer now and then, so hits are flooded too.
                keys.extend(["BackSpace"] * len(model.typed))
                keys.extend("space" if ch == " " else ch.lower() for ch in PROMPTS[model.question])
                keys.append("Return")
                model.typed = PROMPTS[model.question]
                model.enter()
            else:
                keys.append(rng.choice(["Return", "KP_Enter"]))
                model.enter()
        elif roll < 0.16:
            keys.append("BackSpace")
            model.backspace()
        elif roll < 0.29:
            keys.append(rng.choice(JUNK))
        elif roll < 0.34:
            keys.append("space")
            model.letter(" ")
        else:
            ch = rng.choice(string.ascii_letters)
            keys.append(ch)
            model.letter(ch)
    checkpoints.append((len(keys), model.expected()))
    assert " ".join(SENTINEL.lower()) not in " ".join(keys).lower()
    return keys, checkpoints, model.longest_typed


class KeyFlood(runner.SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.keys, cls.checkpoints, cls.longest_typed = flood(random.Random(SEED), FLOOD_KEYS)
        # The second of two identical floods must leave the first one's last state.
        assert cls.checkpoints[-1][1] != cls.checkpoints[0][1]

    def setUp(self):
        self.app = self.session.launch()
        self.addCleanup(self.app.stop)

    def send_keys(self, keys):
        for start in range(0, len(keys), 2000):
            self.app.key(*keys[start:start + 2000])

    def catch_up(self, longest_typed_line):
        """Returns once every key sent so far has been handled.

        Keys are handled in order, so once a freshly typed marker shows on a cleared line, all
        keys before it are done. Only a game under way shows typed letters."""
        self.app.send("\b" * (longest_typed_line + 50) + SENTINEL.lower())
        self.app.wait_text(TYPED, SENTINEL, timeout=FLOOD_WAIT)
        self.app.send("\b" * len(SENTINEL))
        self.app.wait_text(TYPED, "")

    def assert_single_window_and_exit_by_menu(self):
        app = self.app
        self.assertEqual(app.visible_windows(), [app.window])
        app.menu("x")
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())

    def test_full_speed_flood_neither_crashes_nor_quits_and_later_keys_arrive_in_order(self):
        app = self.app
        self.send_keys(self.keys)
        self.catch_up(self.longest_typed)
        app.check_running()
        self.assertEqual(app.visible_windows(), [app.window])

        # A long edit of the typed line comes out exactly as the keys say.
        rng = random.Random(SEED + 1)
        edit = "".join(rng.choice(string.ascii_letters + " \b\b\b") for _ in range(3000))
        expected = common.typed_line_after(edit)
        app.send(edit)
        app.wait_text(TYPED, expected, timeout=FLOOD_WAIT)

        # And the game still plays: erase it all and answer the prompt right.
        prompt = app.text(PROMPT)
        score = int(app.text(SCORE).removeprefix("SCORE:"))
        app.send("\b" * (len(expected) + 3))
        app.wait_text(TYPED, "")
        feedback = app.answer(prompt.lower())
        match = POINTS_TEXT.fullmatch(feedback)
        self.assertIsNotNone(match, feedback)
        self.assertEqual(app.text(SCORE), f"SCORE:{score + int(match.group(1))}")
        self.assert_single_window_and_exit_by_menu()

    def test_flood_with_settled_restarts_loses_no_key_and_memory_stays_flat(self):
        app = self.app

        def paced_flood():
            sent = 0
            for end, expected in self.checkpoints:
                self.send_keys(self.keys[sent:end])
                sent = end
                app.wait_texts(expected, timeout=FLOOD_WAIT)

        rss_start = app.rss_kib()
        paced_flood()
        rss_after_first = app.rss_kib()
        paced_flood()
        rss_after_second = app.rss_kib()
        print(f"VmRSS: start {rss_start} KiB, after the first flood {rss_after_first} KiB, "
              f"after the second, identical flood {rss_after_second} KiB", file=sys.stderr)
        self.assertLessEqual(rss_after_second - rss_after_first, RSS_MARGIN_KIB)
        self.assert_single_window_and_exit_by_menu()

    def test_keys_typed_right_after_choosing_start_never_work_the_closed_menu(self):
        # The program is held still from before S until the letters behind it are pressed, so
        # they are all queued while the menu is still open, and reach the program as it closes
        # the menu. An x or s among them is a letter of the game, not the menu's Exit or Start.
        app = self.app
        app.start_game()
        for word in ["x", "sx", "xmas", "sax", "box", "xs"]:
            with self.subTest(word=word):
                app.key("alt+g")
                common.wait_until(app.menu_open, "the game menu to open")
                with app.held_still():
                    app.key("s", *word)
                try:
                    app.wait_texts({PROMPT: PROMPTS[0], TYPED: word.upper()})
                except AssertionError:
                    if app.proc.poll() is not None:
                        self.fail(f"the program ended (status {app.proc.returncode}) though only letters "
                                  "followed Alt+G S: the closing menu took an x for its Exit")
                    raise
        self.assert_single_window_and_exit_by_menu()


if __name__ == "__main__":
    runner.main()
