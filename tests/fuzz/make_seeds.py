#!/usr/bin/env python3
"""Writes the game_fuzzer seed inputs into corpus/ next to this script.

Each seed is an event stream in the format game_fuzzer.cpp describes. Run again after changing
that format; the files are kept in the repository so the fuzzer starts from whole games.
"""

import pathlib
import struct

KEY16, KEY8, ENTER, START, TIMER1, CLOCK, STEP, TYPE = range(8)
TYPE_LOWER, TYPE_ENTER, TYPE_KEEP = 1, 2, 4


def key16(code):
    return bytes([KEY16]) + struct.pack("<H", code)


def key8(code):
    return bytes([KEY8, code])


def clock(ms):
    return bytes([CLOCK]) + struct.pack("<I", ms % 2**32)


def step(hundreds_of_ms):
    return bytes([STEP | (hundreds_of_ms << 3)])


def type_prompt(flags):
    return bytes([TYPE | (flags << 3)])


def op(kind):
    return bytes([kind])


seeds = {
    # Every prompt typed right, at varying speeds, then a second game.
    "whole_game_right": op(START)
    + b"".join(step(i % 8) + type_prompt(TYPE_ENTER | (TYPE_LOWER if i % 2 else 0)) + op(TIMER1) for i in range(30))
    + op(START)
    + type_prompt(TYPE_ENTER),
    # Thirty Enters on an empty line: a game of misses.
    "whole_game_miss": op(START) + op(ENTER) * 30,
    # Letters in both cases, space, Backspace, keys the game ignores, before and during a game.
    "keys": key8(ord("a")) + key16(0xFFFF) + op(START)
    + b"".join(key8(c) for c in b"aZ z\x08\x08\x08\x08\x07\x7f")
    + key16(ord("a") + 0x100)
    + key16(0)
    + op(ENTER),
    # The prompt appears just before the counter wraps and is answered just after it.
    "clock_wrap": clock(2**32 - 1500) + op(START) + type_prompt(0) + clock(3000) + op(ENTER),
    # Too slow: more than the whole budget has passed, and a huge jump forward.
    "too_slow": op(START) + type_prompt(0) + clock(4995) + op(ENTER)
    + type_prompt(0) + clock(2**31) + op(ENTER),
    # Hits at the edges of the budget: 10 ms left, 9 ms left, 11 ms left, and 9 ms gone.
    "budget_edges": op(START)
    + b"".join(type_prompt(0) + clock(ms) + op(ENTER) for ms in (4990, 4991, 4989, 9)),
    # Start again in the middle of a game, with a half-typed line kept.
    "restart": op(START) + type_prompt(TYPE_ENTER) + key8(ord("q")) + op(START)
    + type_prompt(TYPE_KEEP | TYPE_ENTER),
}

corpus = pathlib.Path(__file__).resolve().parent / "corpus"
corpus.mkdir(exist_ok=True)
for name, data in seeds.items():
    (corpus / name).write_bytes(data)
