"""The player's move wins: a game window dragged by its title bar right after it appears stays
where the player put it, under mutter on X11. From mutter 44 on, the game checks where a window's
frame landed once it is drawn and may ask for the centre again; that check must never undo a
player's move. Each launch is a desktop of its own, as the first window a fresh mutter manages is
the one it is slowest to frame."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import checks, common, mutter, runner  # noqa: E402

LAUNCHES = 3
# Where the player drags the frame, from where it appeared.
DRAG = (-220, 140)
# The manager may round the frame's position to whole pixels as it follows the pointer.
DRAG_TOLERANCE = 2
# The game's check of a framed window ends within a second of the window's show.
WATCHED_FOR = 1.5


class PlayersMoveUnderMutterX11(unittest.TestCase):

    def test_window_dragged_in_its_first_second_stays_where_the_player_put_it(self):
        for launch in range(LAUNCHES):
            session = mutter.MutterX11Session()
            try:
                log = open(os.path.join(common.OUT_DIR, f"players_move_{launch + 1}.log"), "w+", encoding="utf-8")
                self.addCleanup(log.close)
                window = session.launch_unwatched(stderr=log, QT_LOGGING_RULES="tapspire.desktop.debug=true")
                shown = time.monotonic()
                x, y, width, _ = session.frame_geometry(window)
                inside_y = session.geometry_of(window)[1]
                # The middle of the title bar.
                grip = (x + width // 2, y + max((inside_y - y) // 2, 1))
                steps = 6
                moves = []
                for step in range(1, steps + 1):
                    moves += ["mousemove", str(grip[0] + DRAG[0] * step // steps),
                              str(grip[1] + DRAG[1] * step // steps), "sleep", "0.02"]
                session.xdotool("mousemove", str(grip[0]), str(grip[1]), "mousedown", "1", "sleep", "0.05",
                                *moves, "mouseup", "1")
                dragged_at = time.monotonic() - shown
                time.sleep(max(WATCHED_FOR - (time.monotonic() - shown), 0))
                frame = checks.settled(lambda: session.frame_geometry(window), "the dragged window to settle")
            finally:
                session.close()
            where = (frame[0] - x, frame[1] - y)
            print(f"launch {launch + 1}: dragged {dragged_at:.2f} s after the window appeared, "
                  f"the frame moved by {where}", flush=True)
            log.seek(0)
            placement = "".join(line for line in log if "placement:" in line)
            self.assertLessEqual(max(abs(where[0] - DRAG[0]), abs(where[1] - DRAG[1])), DRAG_TOLERANCE,
                                 f"on launch {launch + 1}, the frame moved by {where}, not by {DRAG}: the player's "
                                 f"move was undone, or never made; the game's placement log:\n{placement}")


if __name__ == "__main__":
    runner.main()
