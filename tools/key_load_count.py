#!/usr/bin/env python3
"""Counts, from what the game shows, how many keys of the loaded runs a build of the game took.

For a build with no key log, such as an older one to compare with: it plays the games of the
loaded runs (tests/e2e/key_load_test.py) on one desktop after another, at their pace and with both
cores kept busy the same way, and tells the losses by stage from the screen, read through the
accessibility bus:
  - an Alt+G after which no menu showed (the menu needed a second Alt+G),
  - an S at the open menu after which no game started,
  - letters: every change of the typed line is heard as it happens, so a letter it never showed is
    counted, and one it showed twice counted as extra,
  - an Enter after which the prompt stayed, and an Enter that left the result message up.
After a loss the key is pressed again so that the measurement can go on; the loss is counted.
This is a measurement, not a test: the test itself presses each key once and fails on a loss.

Run from a build of the current tree (for the harness and its helpers), as root or not:
  tools/key_load_count.py --binary GAME --facts FACTS_JSON [--keyboard-helper HELPER] [--games N] CLASS...
where CLASS names a class of tests/e2e/key_load_test.py (Openbox, MutterX11, GnomeWayland, ...).
One line of JSON per desktop goes to standard output.
"""

import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "tests", "e2e")

# How long a key's effect is waited for before the key counts as lost: the harness's own bound.
LOSS_WAIT = 15.0


def parse():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--facts", required=True, help="program_facts.json of the build under test")
    parser.add_argument("--keyboard-helper")
    parser.add_argument("--games", type=int)
    parser.add_argument("classes", nargs="+")
    return parser.parse_args()


ARGS = parse()
os.environ["TAPSPIRE_E2E_PROGRAM_FACTS"] = os.path.abspath(ARGS.facts)
sys.path.insert(0, E2E)
import key_load_test  # noqa: E402
from harness import common, guard, wayland  # noqa: E402
from harness.common import PROMPT, PROMPTS, RESULT_TEXT, TYPED  # noqa: E402

common.BINARY = os.path.abspath(ARGS.binary)
common.KEYBOARD_HELPER = ARGS.keyboard_helper and os.path.abspath(ARGS.keyboard_helper)
common.OUT_DIR = os.getcwd()


class TypedLine:
    """Counts the changes of the typed line, as the program tells the accessibility bus: Qt tells
    each change of a label's text (a text set again unchanged is no change), without the text."""

    EVENT = "object:property-change:accessible-name"

    def __init__(self, app):
        self.pyatspi = app.session.pyatspi
        self.changes = 0
        self.label_path = app.labels[TYPED].path
        self.pyatspi.Registry.registerEventListener(self._heard, self.EVENT)

    def _heard(self, event):
        try:
            if event.source.path == self.label_path:
                self.changes += 1
        except Exception:  # pylint: disable=broad-except
            pass

    def take(self):
        """The changes heard since the last take. Every change the program made before it answered
        a reading already waits here, since the bus keeps one sender's messages in order."""
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        taken, self.changes = self.changes, 0
        return taken


class Counter:
    def __init__(self, name):
        self.name = name
        self.sent = {"menu": 0, "play": 0, "result message": 0}
        self.lost = {"Alt+G (a second needed)": 0, "S": 0, "letters": 0, "Enter in play": 0,
                     "Enter at the result message": 0}
        self.extra_letters = 0
        self.missed_words = 0
        self.events = []

    def loss(self, stage, what, keys=1):
        self.lost[stage] += keys
        self.events.append(what)
        print(f"{self.name}: lost: {what}", file=sys.stderr, flush=True)


def wait(predicate, timeout):
    try:
        common.wait_until(predicate, "", timeout=timeout)
        return True
    except AssertionError:
        return False


def menu_up(app):
    return app.menu_open() or wayland.WaylandApp.menu_showing(app)


def start_game(app, count):
    """Alt+G and S as the loaded run presses them (on X11 in one go; elsewhere S once the menu
    shows), then again for each loss, counted."""
    for _ in range(3):
        # Alt, G and S.
        count.sent["menu"] += 3
        try:
            app.menu("s")
        except AssertionError:
            # The menu did not show within the harness's wait: S was not pressed.
            count.sent["menu"] -= 1
        if wait(lambda: app.text(PROMPT) == PROMPTS[0] and app.text(TYPED) == "", LOSS_WAIT):
            return
        if menu_up(app):
            count.loss("S", "S at the open menu started no game")
            app.key("Escape")
        else:
            count.loss("Alt+G (a second needed)", "Alt+G opened no menu")
        wait(lambda: not menu_up(app), LOSS_WAIT)
    raise AssertionError("no game started")


def play_game(typer, app, count, line, game):
    start_game(app, count)
    line.take()
    for index, prompt in enumerate(PROMPTS):
        last = index + 1 == len(PROMPTS)
        typer.type_word(app, prompt.lower())
        app.key("Return")
        count.sent["play"] += len(prompt) + 1
        # Judged once the next prompt shows with the typed line emptied after it (read, so that
        # the emptying's change is heard before the next word), or once the result message shows.
        if last:
            judged = lambda: app.result_dialog() is not None  # noqa: E731
        else:
            judged = lambda i=index: app.text(PROMPT) == PROMPTS[i + 1] and app.text(TYPED) == ""  # noqa: E731
        if not wait(judged, LOSS_WAIT):
            count.loss("Enter in play", f"game {game}: Enter on {prompt!r} judged nothing")
            app.key("Return")
            if not wait(judged, LOSS_WAIT):
                raise AssertionError(f"two Enters on {prompt!r} judged nothing")
        # One change per letter shown, and one as Enter empties a line that shows any.
        changes = line.take()
        shown = max(changes - 1, 0)
        if shown < len(prompt):
            count.loss("letters", f"game {game}: {len(prompt) - shown} letter(s) of {prompt!r} never showed",
                       len(prompt) - shown)
        elif shown > len(prompt):
            count.extra_letters += shown - len(prompt)
            count.events.append(f"game {game}: {shown - len(prompt)} letter(s) of {prompt!r} more than typed")
        if not last and app.text(common.FEEDBACK) == common.MISS_TEXT:
            count.missed_words += 1
    _, text_label, _ = app.wait_result_dialog()
    score = int(RESULT_TEXT.fullmatch(text_label.name).group(1))
    guard.wait_out(app)
    count.sent["result message"] += 1
    app.key("Return")
    if not wait(lambda: app.result_dialog() is None, LOSS_WAIT):
        count.loss("Enter at the result message", f"game {game}: Enter left the result message up")
        app.key("Return")
    app.wait_no_result_dialog()
    app.wait_idle(score)


class Typer:
    """Types a word as the loaded run does on the session."""

    def __init__(self, session):
        self.session = session

    type_word = key_load_test.LoadedGames.type_word


def count_on(name, games):
    cls = getattr(key_load_test, name)
    session = cls.SESSION()
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
             for _ in range(key_load_test.BUSY_LOOPS)]
    started = time.monotonic()
    try:
        app = session.launch(**guard.KEY_LOG)
        try:
            app.wait_idle(0)
            first_key_told = key_load_test.LoadedGames.first_key_step(None, app)
            count = Counter(name)
            line = TypedLine(app)
            for game in range(1, games + 1):
                play_game(Typer(session), app, count, line, game)
        finally:
            app.stop()
    finally:
        for loop in loops:
            common.end_group(loop)
        session.close()
    sent = sum(count.sent.values())
    lost = sum(count.lost.values())
    return {"desktop": name, "games": games, "keys sent": sent, "keys counted": sent - lost,
            "lost by stage": count.lost, "extra letters": count.extra_letters,
            "words judged Miss": count.missed_words, "first key step told": first_key_told,
            "seconds": round(time.monotonic() - started), "events": count.events}


def main():
    if len(ARGS.classes) > 1:
        # The accessibility bindings stay with the buses of the first session a process opens:
        # one process per desktop.
        classes = set(ARGS.classes)
        common_args = [a for a in sys.argv[1:] if a not in classes]
        status = 0
        for name in ARGS.classes:
            status |= subprocess.run([sys.executable, "-B", os.path.abspath(__file__), *common_args, name],
                                     check=False).returncode
        sys.exit(status)
    name = ARGS.classes[0]
    try:
        result = count_on(name, ARGS.games or key_load_test.GAMES)
    except AssertionError as error:
        result = {"desktop": name, "failed": str(error)}
    print(json.dumps(result, ensure_ascii=False), flush=True)
    sys.exit("failed" in result)


if __name__ == "__main__":
    main()
