"""Whole games typed at a fast player's pace while two other processes keep both cores busy:
every key the test presses must be counted by the game, and the game's key log must tell each
one's fate at every stage (menu, play, result message). Counts per stage are printed.

One class per desktop family; the command line names the class to run.
"""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, kwin, mutter, runner, wayland, x11  # noqa: E402
from harness.app import App  # noqa: E402
from harness.common import FEEDBACK, PROMPT, PROMPTS, TYPED  # noqa: E402

# Games per desktop: each is 3 menu keys, every prompt's letters and spaces, 30 Enters and the
# Enter that dismisses the result message; three games pass 1,000 keys.
GAMES = 3
# Between two keys of a word on X11, as a fast typist's burst comes (mutter's remote keyboard
# sends one key each 40 ms as well).
PACE_MS = 40
# Processes that keep the two cores busy while the games are played.
BUSY_LOOPS = 2

_KEY_LINE = re.compile(r"^tapspire\.keys: key (\S+) press(?: repeat)? at \d+ ms, modifiers (\S+): (.*)$", re.M)


def keys_per_game():
    return 3 + sum(len(prompt) for prompt in PROMPTS) + len(PROMPTS) + 1


assert keys_per_game() * GAMES >= 1000, "the run types at least 1,000 keys"


def stage_of(fate):
    if fate.startswith("played as"):
        return "play"
    if "menu" in fate:
        return "menu"
    if fate.startswith("went to the result message"):
        return "result message"
    if fate == "passed on as a modifier":
        return "modifier"
    return "other: " + fate


class LoadedGames:
    """Plays whole games under load on the class's SESSION and checks every key's fate."""

    SESSION = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.SESSION()
        cls.loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
                     for _ in range(BUSY_LOOPS)]

    @classmethod
    def tearDownClass(cls):
        for loop in cls.loops:
            common.end_group(loop)
        cls.session.close()

    def type_word(self, app, word):
        if type(app) is App:  # pylint: disable=unidiomatic-typecheck
            self.session.xdotool("key", "--delay", str(PACE_MS), *common.keysyms_for(word))
        elif type(app) is wayland.WaylandApp:  # pylint: disable=unidiomatic-typecheck
            # sway's keyboard would type a whole word in one burst; a player's keys come one by one.
            for ch in word:
                app.send(ch)
                time.sleep(PACE_MS / 1000)
        else:
            app.send(word)

    def play_one_game(self, app, game):
        app.menu("s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        for index, prompt in enumerate(PROMPTS):
            self.type_word(app, prompt.lower())
            app.key("Return")
            if index + 1 < len(PROMPTS):
                app.wait_text(PROMPT, PROMPTS[index + 1])
                # Judged right: no letter of the word was lost.
                self.assertRegex(app.text(FEEDBACK), common.POINTS_TEXT, f"game {game}, {prompt!r}")
        _, text_label, _ = app.wait_result_dialog()
        score = int(common.RESULT_TEXT.fullmatch(text_label.name).group(1))
        guard.wait_out(app)
        app.key("Return")
        app.wait_no_result_dialog()
        app.wait_idle(score)
        # The next game's keys come once the window shows active again, as a player sees it: a key
        # pressed while the compositor hands the keyboard from the closed message to the window
        # (sway takes up to 6 ms) goes to no program at all.
        common.wait_until(app.has_keyboard, "the main window to have the keyboard back")

    def keep_key_log(self, app):
        """Leaves the game's whole log beside the other outputs, for a report of a lost key."""
        with open(os.path.join(common.OUT_DIR, f"e2e-load-{type(self).__name__}.log"), "w", encoding="utf-8") as f:
            f.write(app.stderr())

    def first_key_step(self, app):
        """Where the desktop's test keyboard is known to lose its first key, one Shift press,
        before the counted games; returns whether the game was told of it."""
        if not isinstance(app, mutter.MutterApp):
            return None
        start = len(app.stderr())
        if not app.session.keyboard.wake():
            return None
        try:
            common.wait_until(lambda: "key Shift press" in app.stderr()[start:], "the Shift press told", timeout=3)
            return True
        except AssertionError:
            return False

    def test_a_thousand_keys_through_whole_games_under_load_are_each_counted(self):
        app = self.session.launch(**guard.KEY_LOG)
        self.addCleanup(app.stop)
        self.addCleanup(self.keep_key_log, app)
        app.wait_idle(0)
        first_key_told = self.first_key_step(app)
        start = len(app.stderr())
        for game in range(1, GAMES + 1):
            try:
                self.play_one_game(app, game)
            except AssertionError as error:
                told = _KEY_LINE.findall(app.stderr())
                raise AssertionError(f"game {game}: {error}\nthe last keys the game told of:\n"
                                     + "\n".join(" ".join(t) for t in told[-15:])) from error

        told = _KEY_LINE.findall(app.stderr()[start:])
        by_stage = {}
        for _, _, fate in told:
            by_stage[stage_of(fate)] = by_stage.get(stage_of(fate), 0) + 1
        letters = sum(len(prompt) for prompt in PROMPTS)
        sent = {"play": GAMES * (letters + len(PROMPTS)), "menu": GAMES * 2, "modifier": GAMES,
                "result message": GAMES}
        print(f"{type(self).__name__}: first key step told: {first_key_told}; keys sent {sum(sent.values())}, "
              f"told {len(told)}, by stage sent {sent} told {by_stage}", flush=True)
        modifiers = [" ".join(t) for t in told if stage_of(t[2]) in ("modifier", "menu")]
        self.assertEqual(by_stage, sent, "keys told by stage against keys sent; menu keys told:\n" + "\n".join(modifiers))


class Openbox(LoadedGames, unittest.TestCase):
    """An X11 window manager: keys through the X server's test extension."""

    @staticmethod
    def SESSION():  # pylint: disable=invalid-name
        return x11.WmSession("openbox")


class Metacity(LoadedGames, unittest.TestCase):
    @staticmethod
    def SESSION():  # pylint: disable=invalid-name
        return x11.WmSession("metacity")


class Xfwm4(LoadedGames, unittest.TestCase):
    @staticmethod
    def SESSION():  # pylint: disable=invalid-name
        return x11.WmSession("xfwm4")


class MutterX11(LoadedGames, unittest.TestCase):
    SESSION = mutter.MutterX11Session


class KwinX11(LoadedGames, unittest.TestCase):
    SESSION = kwin.KwinX11Session


class GnomeWayland(LoadedGames, unittest.TestCase):
    """A GNOME session with Xwayland: keys through mutter's remote keyboard."""

    SESSION = mutter.MutterWaylandSession


class GnomeWaylandWithoutX11(LoadedGames, unittest.TestCase):
    """GNOME on Wayland with the game a native Wayland client."""

    SESSION = mutter.MutterWaylandNoX11Session


class GnomeWaylandDoubleScale(LoadedGames, unittest.TestCase):
    """GNOME on Wayland with the game through Xwayland, on a monitor scaled by 2."""

    SESSION = mutter.MutterWaylandDoubleScaleSession


class KwinWayland(LoadedGames, unittest.TestCase):
    SESSION = kwin.KwinWaylandSession


class Sway(LoadedGames, unittest.TestCase):
    """A headless sway with the game a native Wayland client: keys through a keyboard plugged
    into sway's seat. sway refuses to run as root, so a run as root goes on as nobody."""

    SESSION = wayland.WaylandSession


if __name__ == "__main__":
    runner.main(unprivileged=Sway.__name__ in sys.argv[1:])
