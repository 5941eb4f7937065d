"""tapspire-blitz on KDE's window manager, kwin: kwin_x11 with KDE's default decoration, and
kwin_wayland, Plasma's default session, where the program is a Wayland window. Sound is heard
through the session's own sound server.

The command line names the class to run.
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import checks, common, kwin, runner, x11  # noqa: E402
from harness.play_checks import WholeGameChecks  # noqa: E402
from harness.session_checks import SessionChecks  # noqa: E402
from harness.wm_checks import AltTabChecks, WindowManagerChecks, JUMP_WATCH  # noqa: E402

MAXIMISE = ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT")


class KwinX11(SessionChecks, WindowManagerChecks, AltTabChecks, unittest.TestCase):
    """kwin_x11 on Xvfb, with what holds under every X11 window manager, except what KDE does its
    own way: kwin keeps its minimise box whatever the window asks, so the game stays on the
    taskbar and is checked to come back after minimising instead; kwin alone plays no X bell, so
    the sound the session's server hears on Start is what a player hears; and the result message
    is checked for its place below, its frame keeping the minimise box too."""

    SESSION = kwin.KwinX11Session

    def frame_of(self, app):
        return checks.settled(app.frame_geometry, "the main window to settle")

    def test_window_offers_no_maximise_and_can_be_closed(self):
        actions = x11.xprop_value(self.session.env, "-id", self.app.window, "_NET_WM_ALLOWED_ACTIONS") or ""
        for action in MAXIMISE:
            self.assertNotIn(action, actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)

    def test_minimised_game_comes_back_with_alt_tab_and_takes_typing(self):
        app = self.app
        app.start_game()
        _, other = self.session.start_xterm()
        # The player clicks the minimise box kwin draws on the game's frame.
        self.session.xdotool("windowminimize", "--sync", app.window)
        self.switch_to_other_window(other)
        self.session.alt_tab()
        common.wait_until(app.has_keyboard, "Alt+Tab to bring the minimised game back",
                          describe=lambda: f"active window {self.session.active_window()}")
        self.assert_typing_reaches_the_game()

    def test_result_message_appears_over_the_game_and_stays_there(self):
        app = self.app
        main_frame = self.frame_of(app)
        self.play_to_result(app)
        box = common.wait_until(app.result_window, "the result message's window")
        seen = set()
        deadline = time.monotonic() + JUMP_WATCH
        while time.monotonic() < deadline:
            seen.add(app.frame_geometry(box))
        self.assertEqual(len(seen), 1, f"the result message moved after it appeared: {sorted(seen)}")
        self.assertIsNone(checks.result_message_fault(seen.pop(), main_frame))
        app.dismiss_result(0)


class KwinX11StartingLate(unittest.TestCase):
    """A game launched while kwin_x11 is still starting, as when it is started with the desktop."""

    def test_taskbar_hint_ends_up_as_for_a_game_launched_once_kwin_runs(self):
        late = kwin.KwinX11LateSession()
        self.addCleanup(late.close)
        early_game = late.launch_unwatched()
        late.start_manager()

        # A managed window is in the manager's client list; which one is active is up to kwin's
        # focus stealing prevention.
        def managed(window):
            listed = late.root_property("_NET_CLIENT_LIST") or ""
            return int(window) in [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", listed)]
        common.wait_until(lambda: managed(early_game), "kwin to manage the early game")
        later_game = late.launch_unwatched()
        common.wait_until(lambda: managed(later_game), "kwin to manage the later game")

        def skips_taskbar(window):
            return "_NET_WM_STATE_SKIP_TASKBAR" in (x11.xprop_value(late.env, "-id", window, "_NET_WM_STATE") or "")
        common.wait_until(lambda: skips_taskbar(early_game) == skips_taskbar(later_game),
                          "the early game's taskbar hint to match the later one's",
                          describe=lambda: f"early game skips the taskbar: {skips_taskbar(early_game)}, "
                                        f"later game: {skips_taskbar(later_game)}")


class KwinWayland(SessionChecks, WholeGameChecks, unittest.TestCase):
    """kwin_wayland with Xwayland, as a Plasma session runs it: the program comes up as a native
    Wayland window, which kwin frames, places and focuses."""

    SESSION = kwin.KwinWaylandSession

    def screen_centre(self):
        return tuple(v / 2 for v in self.session.OUTPUT)

    def frame_fault(self, window):
        """Why kwin's frame offers a maximise box or no close box, or None; kwin keeps its
        minimise box whatever the window asks."""
        faults = [f"{action} allowed" for action in ("maximizable",) if window[action]]
        faults += [] if window["closeable"] else ["no close box"]
        return ", ".join(faults) or None

    def test_game_comes_up_centred_focused_as_a_wayland_window_with_a_close_box(self):
        app = self.launch()
        self.assertEqual(app.platform(), "wayland", "the toolkit's own choice in a Plasma Wayland session")
        self.assertIsNone(checks.centring_fault(app.frame_rect(), self.screen_centre(), "the screen's centre"))
        self.assertTrue(app.main_window()["active"], "kwin made another window active")
        self.assertTrue(app.has_keyboard())
        self.assertIsNone(self.frame_fault(app.main_window()))

    # kwin numbers a second window of the same caption in its title, so the result message's title
    # is not checked whole; where the message goes and what its frame offers are.
    def test_result_message_is_centred_over_the_game_with_a_close_box(self):
        app = self.launch()
        main_frame = app.frame_rect()
        self.play_to_result(app)
        common.wait_until(app.result_window, "the result message's window")
        frame = checks.settled(lambda: (app.result_window() or {}).get("frame"), "the result message to settle")
        box = app.result_window()
        app.screenshot("e2e-kwinwayland-result.png")
        self.assertIsNone(checks.result_message_fault(frame, main_frame))
        self.assertIsNone(self.frame_fault(box))
        app.dismiss_result(0)



if __name__ == "__main__":
    runner.main()
