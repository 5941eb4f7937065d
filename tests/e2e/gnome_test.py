"""tapspire-blitz on GNOME's window manager, mutter: on X11, and as the Wayland compositor of a
GNOME session with and without Xwayland, where the program is started as a GNOME session starts
it. Sound is heard through the session's own sound server.

The command line names the class to run.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_test  # noqa: E402
from harness import common, mutter, runner, x11  # noqa: E402
from harness.common import FEEDBACK, PROMPT, PROMPTS, TYPED  # noqa: E402

CENTRING_TOLERANCE = 2
# The claim for a GNOME session: every launch, not most of them.
LAUNCHES = 20
# Fresh desktops a game is launched on as soon as the window manager runs.
FRESH_DESKTOPS = 3
# A Wayland window's title bar is drawn by the toolkit; this much of its top is the bar.
TOOLKIT_TITLE_HEIGHT = 30
MINIMISE_OR_MAXIMISE = ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT")


def centre(rect):
    x, y, width, height = rect
    return x + width / 2, y + height / 2


def offset(rect, point):
    cx, cy = centre(rect)
    return cx - point[0], cy - point[1]


def property_value(env, window, name):
    """A window's property as xprop prints it, or None when the window has none."""
    value = x11.xprop_value(env, *(["-root"] if window == "root" else ["-id", window]), name)
    return None if value in (None, "not found.") else value


def active_x11_window(app):
    """The window the window manager calls active, as a decimal id string, or None."""
    value = property_value(app.session.env, "root", "_NET_ACTIVE_WINDOW") or ""
    number = int(value.split("#")[-1].split(",")[0], 16) if "#" in value else 0
    return str(number) if number else None


def frame_buttons_fault(app, window):
    """Why a window's frame offers more than a close box, or None when it offers just that."""
    if window is None:
        return "a Wayland window: the toolkit draws its title bar with minimise and maximise boxes"
    actions = x11.xprop_value(app.session.env, "-id", window, "_NET_WM_ALLOWED_ACTIONS") or ""
    extra = [a for a in MINIMISE_OR_MAXIMISE if a in actions]
    if extra or "_NET_WM_ACTION_CLOSE" not in actions:
        return f"allowed actions {actions!r}"
    return None


def title_height(app, window):
    """Height of the title bar over a window: mutter's frame, or the toolkit's own bar."""
    if window is None:
        return TOOLKIT_TITLE_HEIGHT
    extents = x11.xprop_value(app.session.env, "-id", window, "_NET_FRAME_EXTENTS") or ""
    return int(extents.split(",")[2]) if "," in extents else 0


def drawn_title(app, frame, height):
    """Where the title is drawn in a frame's title bar, once it is drawn; None without a bar."""
    if not height:
        return None
    try:
        return common.wait_until(lambda: mutter.title_ink(app.grab, frame, height), "a title to be drawn", timeout=5)
    except AssertionError:
        return None


def title_fault(app, window, frame, whole):
    """Why the result message's title is not shown whole, or None. whole is where the game's
    own title bar, which carries the same caption, has its title."""
    if window is not None:
        env = app.session.env
        name = x11.xprop_value(env, "-id", window, "_NET_WM_NAME")
        visible = property_value(env, window, "_NET_WM_VISIBLE_NAME")
        if visible is not None and visible != name:
            return f"shown as {visible!r} instead of {name!r}"
    height = title_height(app, window)
    shown = drawn_title(app, frame, height)
    if shown is None or whole is None or abs((shown[1] - shown[0]) - (whole[1] - whole[0])) > 2:
        return f"title drawn over columns {shown}, the game's own over {whole}"
    return None


class GnomeChecks:
    """What holds under mutter whichever way it runs; the class names the session."""

    SESSION = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.SESSION()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def launch(self):
        """The game this test plays: the one setUp started, if it started one."""
        if getattr(self, "app", None) is not None:
            return self.app
        app = self.session.launch()
        self.addCleanup(app.stop)
        return app

    def frame_of(self, app):
        return app.frame_rect()

    def play_to_result(self, app):
        """Plays a game of empty answers up to the result message; returns the screen as it was
        just before the last Enter, with the feedback flash gone."""
        app.start_game()
        for index in range(len(PROMPTS) - 1):
            app.wait_text(PROMPT, PROMPTS[index])
            app.key("Return")
        app.wait_text(PROMPT, PROMPTS[-1])
        common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback flash to go")
        before = self.picture()
        app.key("Return")
        app.wait_result_dialog()
        # The last word's flash goes after its interval, with the result message open.
        common.wait_until(lambda: not app.showing(FEEDBACK), "the last feedback flash to go")
        return before

    def picture(self):
        return None

    def result_frame(self, app, main_frame, before):
        box = common.wait_until(app.result_window, "the result message's window")
        return box, mutter.settled(lambda: app.frame_geometry(box), "the result message to settle")

    def test_start_is_heard_through_the_sound_server_each_time(self):
        app = self.launch()
        sound = self.session.sound
        heard = len(sound.streams())
        app.start_game()
        sound.wait_stream(heard, "a sound on Start")
        sound.wait_silence("the sound of Start to end")
        app.send("app")
        app.wait_text(TYPED, "APP")
        app.menu("s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        sound.wait_stream(heard + 1, "a sound on the second Start")

    def test_result_message_is_centred_over_the_game_with_a_close_box_only_and_its_whole_title(self):
        app = self.launch()
        main_frame = self.frame_of(app)
        height = title_height(app, app.window)
        whole = drawn_title(app, main_frame, height)
        before = self.play_to_result(app)
        window, frame = self.result_frame(app, main_frame, before)
        faults = []
        dx, dy = (b - m for b, m in zip(centre(frame), centre(main_frame)))
        if max(abs(dx), abs(dy)) > CENTRING_TOLERANCE:
            faults.append(f"off the game's centre by ({dx}, {dy}): {frame} over {main_frame}")
        buttons = frame_buttons_fault(app, window)
        if buttons:
            faults.append(f"buttons: {buttons}")
        title = title_fault(app, window, frame, whole)
        if title:
            faults.append(f"title: {title}")
        app.screenshot(f"e2e-{type(self).__name__.lower()}-result.png")
        self.assertEqual(faults, [], "the result message")
        app.dismiss_result(0)


class MutterX11(GnomeChecks, desktop_test.UnderWindowManager, unittest.TestCase):
    """mutter --x11 on Xvfb, with everything that holds under every X11 window manager."""

    SESSION = mutter.MutterX11Session

    def frame_of(self, app):
        return mutter.settled(app.frame_geometry, "the main window to settle")

    # Without GNOME Shell, mutter switches no windows with Alt+Tab.
    test_alt_tab_from_another_window_returns_the_keyboard_to_the_game = None
    test_keyboard_is_back_in_the_game_after_the_result_with_another_window_open = None

    def test_game_launched_as_the_desktop_comes_up_is_centred_too(self):
        # The first window mutter manages may come before it has told anyone its frame's size;
        # that race goes either way, so each try is a desktop of its own.
        for desktop in range(FRESH_DESKTOPS):
            fresh = mutter.MutterX11Session()
            try:
                window = fresh.launch_unwatched()
                frame = mutter.settled(lambda: fresh.frame_geometry(window), "the window to settle")
            finally:
                fresh.close()
            dx, dy = offset(frame, desktop_test.SCREEN_CENTRE)
            self.assertLessEqual(max(abs(dx), abs(dy)), CENTRING_TOLERANCE,
                                 f"on desktop {desktop + 1}, frame {frame} is off the screen's centre by ({dx}, {dy})")


class WaylandChecks(GnomeChecks):
    """mutter as a GNOME session's Wayland compositor; keys come through its own input."""

    def picture(self):
        return self.session.screencast.pixels()

    def result_frame(self, app, main_frame, before):
        if app.window is not None:
            return super().result_frame(app, main_frame, before)
        # The game's title bar turns inactive; everything else that changed is the message.
        x, y, width, _ = main_frame
        return None, self.session.frame_on_screen(since=before, ignore=(x, y, width, TOOLKIT_TITLE_HEIGHT))

    def test_keys_play_a_game_through_to_the_result_and_exit_from_the_menu(self):
        app = self.launch()
        app.wait_idle(0)
        app.start_game()
        # A lone Alt tap leaves the keyboard with the game.
        app.key("alt")
        feedback = app.answer(PROMPTS[0].lower())
        self.assertRegex(feedback, common.POINTS_TEXT)
        app.wait_feedback_shown()
        common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback to hide again")
        for index in range(1, len(PROMPTS)):
            app.wait_text(PROMPT, PROMPTS[index])
            app.key("Return")
        _, text_label, _ = app.wait_result_dialog()
        self.assertRegex(text_label.name, common.RESULT_TEXT)
        score = int(common.RESULT_TEXT.fullmatch(text_label.name).group(1))
        app.dismiss_result(score)
        self.assertEqual(app.play_again_then_quit(), 0, app.stderr())
        app.assert_quiet()


class GnomeWayland(WaylandChecks, unittest.TestCase):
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
        dx, dy = offset(frame, self.screen_centre())
        if max(abs(dx), abs(dy)) > CENTRING_TOLERANCE:
            problems.append(f"frame {frame} off the centre by ({dx}, {dy})")
        if not app.has_keyboard():
            problems.append("not focused")
        elif app.window is not None and active_x11_window(app) != app.window:
            # Focused but drawn inactive: mutter did not make it the active window.
            problems.append(f"not the active window ({active_x11_window(app)} is)")
        buttons = frame_buttons_fault(app, app.window)
        if buttons:
            problems.append(buttons)
        return "; ".join(problems)

    def wait_gone(self, app):
        app.wait_exit()
        common.wait_until(lambda: mutter.changed_box(self.session.background, self.session.screencast.pixels()) is None,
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
        dx, dy = offset(frame, tuple(v * scale / 2 for v in mutter.MONITOR))
        self.assertLessEqual(max(abs(dx), abs(dy)), CENTRING_TOLERANCE * scale,
                             f"frame {frame} is off the monitor's centre by ({dx}, {dy}) pixels")


class GnomeWaylandWithoutX11(WaylandChecks, unittest.TestCase):
    """mutter on Wayland without Xwayland: the program is a Wayland window."""

    SESSION = mutter.MutterWaylandNoX11Session

    # Where a Wayland window goes is mutter's choice, and its title bar is the toolkit's.
    test_result_message_is_centred_over_the_game_with_a_close_box_only_and_its_whole_title = None

    def test_game_is_focused_at_start(self):
        app = self.launch()
        self.assertTrue(app.has_keyboard())
        app.start_game()
        app.send("apple")
        app.wait_text(TYPED, "APPLE")


if __name__ == "__main__":
    runner.main()
