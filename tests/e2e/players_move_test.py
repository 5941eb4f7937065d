"""The player's move wins: a game window dragged by its title bar as soon as the bar is drawn stays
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
from harness.app import grab_screen  # noqa: E402

LAUNCHES = 3
# Where the player drags the frame, from where it appeared.
DRAG = (-220, 140)
# The manager may round the frame's position to whole pixels as it follows the pointer.
DRAG_TOLERANCE = 2
# The game's check of a framed window ends within a second of the window's show.
WATCHED_FOR = 1.5


def off_by(frame, origin):
    return frame[0] - origin[0], frame[1] - origin[1]


class PlayersMoveUnderMutterX11(unittest.TestCase):

    def drag_once(self, launch):
        """Launches the game on a fresh desktop, drags its frame by DRAG as soon as its title bar
        is drawn and waits out the game's check; the frame's offsets from where it appeared,
        sampled from the press on, the last once settled, and when the drag came."""
        session = mutter.MutterX11Session()
        try:
            log = open(os.path.join(common.OUT_DIR, f"players_move_{launch + 1}.log"), "w+", encoding="utf-8")
            self.addCleanup(log.close)
            window = session.launch_unwatched(stderr=log, QT_LOGGING_RULES="tapspire.desktop.debug=true")
            shown = time.monotonic()

            def framed():
                frame = session.frame_geometry(window)
                title = session.geometry_of(window)[1] - frame[1]
                return (frame, title) if title > 0 else None

            # A player grabs the title bar once it is there to see: a press before mutter's
            # frames client has drawn it moves nothing.
            def title_drawn():
                found = framed()
                grab = lambda *rect: grab_screen(session, *rect)  # noqa: E731
                return found if found and checks.title_ink(grab, found[0], found[1]) else None

            (x, y, width, _), title = common.wait_until(title_drawn, "the title bar to be drawn", timeout=5)
            grip = (x + width // 2, y + title // 2)
            steps = 6
            session.xdotool("mousemove", str(grip[0]), str(grip[1]), "mousedown", "1", "sleep", "0.05")
            dragged_at = time.monotonic() - shown
            seen = []
            for step in range(1, steps + 1):
                session.xdotool("mousemove", str(grip[0] + DRAG[0] * step // steps),
                                str(grip[1] + DRAG[1] * step // steps), "sleep", "0.02")
                seen.append(off_by(session.frame_geometry(window), (x, y)))
            session.xdotool("mouseup", "1")
            while time.monotonic() - shown < WATCHED_FOR:
                seen.append(off_by(session.frame_geometry(window), (x, y)))
            seen.append(off_by(checks.settled(lambda: session.frame_geometry(window), "the dragged window to settle"),
                               (x, y)))
        finally:
            session.close()
        log.seek(0)
        return seen, dragged_at, "".join(line for line in log if "placement:" in line)

    def test_window_dragged_in_its_first_second_stays_where_the_player_put_it(self):
        for launch in range(LAUNCHES):
            seen, dragged_at, placement = self.drag_once(launch)
            where = seen[-1]
            print(f"launch {launch + 1}: dragged {dragged_at:.2f} s after the window appeared, "
                  f"the frame moved by {where}", flush=True)
            self.assertLessEqual(max(abs(where[0] - DRAG[0]), abs(where[1] - DRAG[1])), DRAG_TOLERANCE,
                                 f"on launch {launch + 1}, the frame moved by {where}, not by {DRAG}, after "
                                 f"{seen[:-1]}: the player's move was undone, or never made; the game's "
                                 f"placement log:\n{placement}")


if __name__ == "__main__":
    runner.main()
