"""The result message's guard: waiting it out before a deliberate key, and checking that keys
sent while it holds reach the message and are ignored.

The program logs every dismissing key that reaches the message (category tapspire.keys, which
sessions switch on), with its delay after the message showed and what became of it.
"""

import re
import time

from harness.common import GUARD_MS, wait_until

# The message ignores a dismissing key for GUARD_MS after it appears, and a repeated one at any
# time.
# A little more than the guard lets a key sent after this wait be the player's deliberate one.
WAIT_OUT = GUARD_MS / 1000 + 0.1
# How many fresh messages a check may take to get its keys to one within the guard.
ROUNDS = 3

LOG_RULES = "tapspire.keys.debug=true"
# What a test that reads the key log launches the game with.
KEY_LOG = {"QT_LOGGING_RULES": LOG_RULES}


def reads_key_log(test):
    """Marks a test method whose game must be launched with the key log (KEY_LOG)."""
    test.reads_key_log = True
    return test


def launch_env_for(test_case):
    """The extra environment the running test's game is launched with."""
    method = getattr(test_case, test_case._testMethodName, None)  # pylint: disable=protected-access
    return dict(KEY_LOG) if getattr(method, "reads_key_log", False) else {}
_KEY_LINE = re.compile(r"^(?:tapspire\.keys: )?result message: (\S+) (press|release)( repeat)? (\d+) ms after it showed: "
                       r"(ignored|passed on)$", re.M)


class KeyAtMessage:
    """One key event that reached the result message, as the program logged it."""

    def __init__(self, match):
        self.key = match.group(1)
        self.press = match.group(2) == "press"
        self.repeat = bool(match.group(3))
        self.ms = int(match.group(4))
        self.ignored = match.group(5) == "ignored"

    def dismisses(self):
        # OK is pressed by a press, or by the release of Space.
        return self.press or self.key == "Space"

    def __repr__(self):
        return (f"<{self.key} {'press' if self.press else 'release'}{' repeat' if self.repeat else ''} "
                f"at {self.ms} ms: {'ignored' if self.ignored else 'passed on'}>")


class KeyLog:
    """The keys that reached a result message from now on."""

    def __init__(self, app):
        if LOG_RULES not in (getattr(app, "env", None) or {}).get("QT_LOGGING_RULES", ""):
            raise AssertionError("the key log is off: launch the game with guard.KEY_LOG")
        self.app = app
        self.start = len(app.stderr())

    def keys(self):
        return [KeyAtMessage(m) for m in _KEY_LINE.finditer(self.app.stderr()[self.start:])]

    def wait_for_message(self):
        """Waits for the result message to show, or to have shown: a message that took a key at
        once may be gone before it could be seen."""
        def shown():
            self.app.check_running()
            if self.app.result_dialog() is not None:
                self.app.result_seen_at = time.monotonic()
                return True
            return bool(self.keys())
        wait_until(shown, "the result message", describe=self.app.texts)


class Inconclusive(Exception):
    """The keys of a check did not reach the message while it guarded: it tested nothing."""


def wait_out(app):
    """Waits until a key sent now comes after the guard of the shown result message.

    The time is counted from when the test first saw the message, which is after it showed."""
    if app.result_seen_at is None:
        app.wait_result_dialog()
    remaining = WAIT_OUT - (time.monotonic() - app.result_seen_at)
    if remaining > 0:
        time.sleep(remaining)


def tab_sentinel(app, why, describe=None):
    """Presses Tab at the shown result message and waits until it has moved the focus between
    the message's text and its OK button; returns at once if the message or the program is gone.

    The program handles what reaches it in order, so after that everything sent before the Tab
    has been handled."""
    # A Tab sent before the message has the keyboard would go to the blocked game window.
    wait_until(lambda: app.check_running() or app.message_active() or app.result_dialog() is None,
               "the result message to have the keyboard")
    text_focused = app.message_text_focused()
    app.key("Tab")

    def moved():
        if app.proc.poll() is not None:
            return True
        return app.result_dialog() is None or app.message_text_focused() != text_focused
    wait_until(moved, f"Tab to reach the result message after {why}", describe=describe)


def check_keys_ignored(app, send, why):
    """Calls send(log) to press keys at a freshly shown result message whose OK button has the
    focus, and checks that the message ignored them; returns the keys that reached it.

    Tab then moves the focus to the message text. Keys are handled in order, so once the text
    has the focus, every key before the Tab has been handled. At least one dismissing key must
    have reached the message within the guard, or as a repeat; otherwise the check tested
    nothing and raises Inconclusive, as it does when a key came after the guard and closed it.
    """
    log = KeyLog(app)
    send(log)
    tab_sentinel(app, why, describe=lambda: repr(log.keys()))
    keys = log.keys()
    dismissing = [k for k in keys if k.dismisses()]
    guarded = [k for k in dismissing if k.repeat or k.ms < GUARD_MS]
    if [k for k in guarded if not k.ignored]:
        raise AssertionError(f"the result message took a key within its guard or a repeat after {why}: {keys}")
    if app.result_dialog() is None:
        if [k for k in dismissing if not k.ignored]:
            raise Inconclusive(f"a key came after the guard and closed the message after {why}: {keys}")
        raise AssertionError(f"the result message closed after {why}, though it ignored every key: {keys}")
    if not guarded:
        raise Inconclusive(f"no key reached the result message within its guard after {why}: {keys}")
    return keys


def in_rounds(app, attempt, rounds=ROUNDS):
    """Runs attempt() until a round is conclusive; each round must bring up a fresh message.

    A message an inconclusive round left open is dismissed before the next."""
    for round_number in range(1, rounds + 1):
        try:
            return attempt()
        except Inconclusive as why:
            if round_number == rounds:
                raise AssertionError(f"no conclusive round in {rounds}: {why}") from None
            print(f"round {round_number} inconclusive, again: {why}", flush=True)
            if app.result_dialog() is not None:
                wait_out(app)
                app.key("Return")
                app.wait_no_result_dialog()
    return None
