"""tapspire-blitz on GNOME's window manager, mutter: on X11, and as the Wayland compositor of a
GNOME session with and without Xwayland, where the program is started as a GNOME session starts
it. Sound is heard through the session's own sound server.

The command line names the class to run.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import checks, common, guard, mutter, runner, screencast  # noqa: E402
from harness.common import TYPED  # noqa: E402
from harness.play_checks import WholeGameChecks  # noqa: E402
from harness.session_checks import ResultMessageChecks, SessionChecks  # noqa: E402
from harness.wm_checks import CloseBoxOnlyChecks, OnTheTaskbarChecks, WindowManagerChecks, XBellChecks  # noqa: E402
from harness.wm_checks import SCREEN_CENTRE  # noqa: E402

# The claim for a GNOME session: every launch, not most of them.
LAUNCHES = 20
# Fresh desktops a game is launched on as soon as the window manager runs.
FRESH_DESKTOPS = 3
# Games played to their result message on the scaled monitor: with the processor busy, the message
# came up half a title bar high there in about one game of four. Every key's fate is logged there,
# a press the X server sent that Qt dropped included, so a key that goes missing is seen where it
# was lost.
SCALED_RESULT_GAMES = 6


def where_keys_went(app):
    """The last keys the game was told of, and whether Qt dropped any the X server sent."""
    keys = [line for line in app.stderr().splitlines() if line.startswith("tapspire.keys: ")]
    dropped = [line for line in keys if "dropped by Qt" in line]
    verdict = ("presses the X server sent that Qt dropped:\n" + "\n".join(dropped) if dropped else
               "Qt dropped no press the X server sent: a key with no line never reached the game from the server")
    return "the last keys the game was told of:\n" + "\n".join(keys[-12:]) + "\n" + verdict


class MutterX11(SessionChecks, ResultMessageChecks, WindowManagerChecks, CloseBoxOnlyChecks, OnTheTaskbarChecks,
                XBellChecks, unittest.TestCase):
    """mutter --x11 on Xvfb, with what holds under every X11 window manager; without GNOME Shell,
    mutter switches no windows with Alt+Tab."""

    SESSION = mutter.MutterX11Session

    def frame_of(self, app):
        return checks.settled(app.frame_geometry, "the main window to settle")

    def test_game_launched_as_the_desktop_comes_up_is_centred_too(self):
        # The first window mutter manages may come before it has told anyone its frame's size;
        # that race goes either way, so each try is a desktop of its own.
        for desktop in range(FRESH_DESKTOPS):
            fresh = mutter.MutterX11Session()
            try:
                window = fresh.launch_unwatched()
                frame = checks.settled(lambda: fresh.frame_geometry(window), "the window to settle")
            finally:
                fresh.close()
            self.assertIsNone(checks.centring_fault(frame, SCREEN_CENTRE, "the screen's centre"),
                              f"on desktop {desktop + 1}")


class WaylandChecks(SessionChecks, WholeGameChecks):
    """mutter as a GNOME session's Wayland compositor; keys come through its own input."""

    def picture(self):
        return self.session.screencast.pixels()

    def result_frame(self, app, main_frame, before):
        if app.window is not None:
            return super().result_frame(app, main_frame, before)
        # The game's title bar turns inactive; everything else that changed is the message.
        x, y, width, _ = main_frame
        return None, self.session.frame_on_screen(since=before, ignore=(x, y, width, checks.TOOLKIT_TITLE_HEIGHT))


class GnomeWayland(WaylandChecks, ResultMessageChecks, unittest.TestCase):
    """A GNOME session's default: mutter on Wayland with Xwayland."""

    SESSION = mutter.MutterWaylandSession

    def screen_centre(self):
        return tuple(v / 2 for v in mutter.MONITOR)

    def test_every_launch_comes_up_centred_focused_and_with_a_close_box_only(self):
        faults = []
        for launch in range(LAUNCHES):
            try:
                app = self.session.launch()
            except AssertionError as error:
                faults.append(f"launch {launch + 1}: {error}")
                break
            try:
                fault = self.launch_fault(app)
            finally:
                app.stop()
                self.wait_gone(app)
            if fault:
                faults.append(f"launch {launch + 1}: {fault}")
                if len(faults) >= 3:
                    break
        self.assertEqual(faults, [], f"of {LAUNCHES} launches")

    def launch_fault(self, app):
        frame = self.frame_of(app)
        problems = []
        off = checks.centring_fault(frame, self.screen_centre(), "the screen's centre")
        if off:
            problems.append(off)
        if not app.has_keyboard():
            problems.append("not focused")
        elif app.window is not None and self.session.active_window() != app.window:
            # Focused but drawn inactive: mutter did not make it the active window.
            problems.append(f"not the active window ({self.session.active_window()} is)")
        buttons = checks.frame_buttons_fault(app, app.window)
        if buttons:
            problems.append(buttons)
        return "; ".join(problems)

    def wait_gone(self, app):
        app.wait_exit()
        common.wait_until(lambda: screencast.changed_box(self.session.background, self.session.screencast.pixels()) is None,
                          "the game's window to go from the screen")


class GnomeWaylandDoubleScale(unittest.TestCase):
    """A GNOME session on a monitor scaled by 2, as high-density screens are."""

    @classmethod
    def setUpClass(cls):
        cls.session = mutter.MutterWaylandDoubleScaleSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_game_is_drawn_at_twice_its_size_centred_on_the_monitor(self):
        app = self.session.launch()
        self.addCleanup(app.stop)
        frame = app.frame_rect()
        app.screenshot("e2e-gnome-wayland-double-scale.png")
        scale = self.session.SCALE
        # The client area alone is 4800 twips wide: 320 pixels at 96 dpi, times the scale.
        self.assertGreaterEqual(frame[2], 320 * scale, f"frame {frame} is not drawn at scale {scale}")
        self.assertIsNone(checks.centring_fault(frame, tuple(v * scale / 2 for v in mutter.MONITOR),
                                                "the monitor's centre", scale))

    def test_result_message_is_centred_over_the_game_after_every_game(self):
        # Every key's fate is logged, so a key that goes missing is seen where it went.
        app = self.session.launch(**guard.KEY_LOG)
        self.addCleanup(app.stop)
        main_frame = app.frame_rect()
        faults = []
        for game in range(SCALED_RESULT_GAMES):
            try:
                app.start_game()
                app.finish_with_misses()
            except AssertionError as error:
                raise AssertionError(f"game {game + 1}: {error}\n{where_keys_went(app)}") from error
            box = common.wait_until(app.result_window, "the result message's window")
            frame = checks.settled(lambda: app.frame_geometry(box), "the result message to settle")
            off = checks.result_message_fault(frame, main_frame, self.session.SCALE)
            if off:
                faults.append(f"game {game + 1}: {off}")
            app.dismiss_result(0)
        self.assertEqual(faults, [], f"the result message, in {SCALED_RESULT_GAMES} games")


class GnomeWaylandWithoutX11(WaylandChecks, unittest.TestCase):
    """mutter on Wayland without Xwayland: the program is a Wayland window. Where it and its
    result message go is mutter's choice, and its title bar is the toolkit's."""

    SESSION = mutter.MutterWaylandNoX11Session

    def test_game_is_focused_at_start(self):
        app = self.launch()
        self.assertTrue(app.has_keyboard())
        app.start_game()
        app.send("apple")
        app.wait_text(TYPED, "APPLE")

    def test_qts_text_input_warnings_stay_off_the_terminal_unless_the_player_asks_for_them(self):
        probe = {"LD_PRELOAD": os.environ["TAPSPIRE_TEXT_INPUT_PROBE"]}
        # Qt's warning comes as the event loop starts, before the window is drawn.
        quiet = self.session.launch(**probe)
        self.addCleanup(quiet.stop)
        quiet.assert_quiet()
        quiet.stop()
        # The player's own logging rules win over the program's.
        asked = self.session.launch(**probe, QT_LOGGING_RULES="qt.qpa.wayland.textinput.warning=true")
        self.addCleanup(asked.stop)
        self.assertIn("qt.qpa.wayland.textinput: Got leave event for surface 0x0", asked.stderr())


if __name__ == "__main__":
    runner.main()
