"""Names, texts, paths and waits that every part of the end-to-end harness shares."""

import json
import os
import re
import signal
import subprocess
import time


def _program_facts():
    """What the program was built with, as the build wrote it (tests/e2e/program_facts.cpp)."""
    path = os.environ.get("TAPSPIRE_E2E_PROGRAM_FACTS")
    if not path:
        raise RuntimeError("TAPSPIRE_E2E_PROGRAM_FACTS is not set: run the end-to-end tests through ctest")
    with open(path, encoding="utf-8") as facts:
        return json.load(facts)


_FACTS = _program_facts()
# The prompts in the order a game poses them.
PROMPTS = _FACTS["prompts"]
# How long the result message ignores Enter, Space and Escape after it shows.
GUARD_MS = _FACTS["guard_ms"]
CAPTION = "Tapspire Blitz"
IDLE_PROMPT = "TapSpire Blitz"
CREDIT_LINE = "by the Tapspire team"
RESULT_TEXT = re.compile(r"Finish! Your Score=(\d+)\nPassword: TB-\d{3}-\d{3}-18\d{3}")
POINTS_TEXT = re.compile(r"Get (\d+)Pts\.")
MISS_TEXT = "Miss!"
# The accessible descriptions the window gives its four labels.
PROMPT, TYPED, FEEDBACK, SCORE = "Prompt", "Typed text", "Feedback", "Score"

# Filled from the command line by runner.main(); read as common.BINARY etc. at the time of use.
BINARY = None
CLOSE_HELPER = None
BELL_HELPER = None
PANEL_HELPER = None
HOLD_HELPER = None
KEYBOARD_HELPER = None
OUT_DIR = None

# Every session not yet closed and every child script, for the SIGTERM handler.
SESSIONS = []
CHILDREN = []

# Generous bounds for liveness waits; a healthy run needs a small fraction of them.
DEFAULT_WAIT = 15.0
POLL_INTERVAL = 0.02


def wait_until(predicate, what, timeout=DEFAULT_WAIT, describe=None):
    """Polls predicate until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            detail = f"; last seen: {describe()}" if describe else ""
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL_INTERVAL)


_KEYSYMS = {" ": "space", "\b": "BackSpace", "\n": "Return"}


def keysyms_for(text):
    """xdotool key names for the characters of text."""
    return [_KEYSYMS.get(ch, ch) for ch in text]


def typed_line_after(keys, line=""):
    """The typed line a game shows after keys: letters in capitals, spaces, Backspace erasing."""
    typed = list(line)
    for ch in keys:
        if ch == "\b":
            if typed:
                typed.pop()
        elif ch == " " or ch.isascii() and ch.isalpha():
            typed.append(ch.upper())
    return "".join(typed)


def read_line_from(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


def end_group(proc, grace=3.0):
    """Ends a child started in its own session, together with whatever it started there."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    if proc.poll() is None:
        proc.wait()
