"""Checks of the game under an X11 window manager, as a keyboard player meets it. A test class
takes WindowManagerChecks and those of the groups below that hold under its manager."""

import contextlib
import re
import time

from harness import checks, common, guard, x11
from harness.play_checks import WholeGameChecks
from harness.common import wait_until
from harness.common import PROMPT, PROMPTS, SCORE, TYPED

SCREEN = (0, 0, 1024, 768)  # the tests' screen, which has no panels of its own
SCREEN_CENTRE = (512, 384)
# Panels a test puts along two edges of the screen: (edge, thickness).
PANELS = (("top", 48), ("left", 90))
# Two Enters as a fast typist presses them at the end of a word, in seconds apart.
DOUBLE_PRESS_GAP = 0.12
# How long a position is watched for a jump after the window appeared.
JUMP_WATCH = 0.5
# How many polls in a row every thread of the program must be seen asleep before it is taken to
# have done all it can: a thread woken by waiting input is ready to run at the next poll.
STEADY_POLLS = 3

MINIMISE_AND_MAXIMISE = ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                         "_NET_WM_ACTION_MAXIMIZE_VERT")
FULL_SCREEN = "_NET_WM_ACTION_FULLSCREEN"


class WindowManagerChecks(WholeGameChecks):
    """What holds under every X11 window manager: placement, keys, the result message's guard and a
    whole game.
    A test class names the manager (WM) and adds the checks below that hold under it."""

    WM = None

    @classmethod
    def setUpClass(cls):
        cls.session = x11.WmSession(cls.WM)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.app = self.session.launch(**guard.launch_env_for(self))
        self.addCleanup(self.app.stop)

    def play_to_last_prompt(self, app=None):
        app = app or self.app
        app.start_game()
        app.miss_through(0, len(PROMPTS) - 1)

    def assert_typing_reaches_the_game(self, keys="apple"):
        app = self.app
        app.send("\b" * 20 + keys)
        app.wait_text(TYPED, keys.upper())

    def switch_to_other_window(self, window):
        """The player clicks another application's window."""
        self.session.xdotool("windowactivate", "--sync", window)
        common.wait_until(lambda: self.session.active_window() == window, "the other window to be active")

    # --- 3. placement ---------------------------------------------------------------------

    def test_whole_frame_appears_centred_on_the_screen_and_stays(self):
        app = self.app
        seen = set()
        deadline = time.monotonic() + JUMP_WATCH
        while time.monotonic() < deadline:
            seen.add(app.frame_geometry())
        self.assertEqual(len(seen), 1, f"the window moved after it appeared: {sorted(seen)}")
        frame = seen.pop()
        self.assert_frame_centred(frame)
        # The window manager framed the window where the program asked before it was mapped: its
        # inside at the position asked for, or with centre gravity, its frame on the centre of the
        # rectangle asked for.
        hints = x11.xprop_value(self.session.env, "-id", app.window, "WM_NORMAL_HINTS") or ""
        asked = re.search(r"user specified location: (-?\d+), (-?\d+)", hints)
        size = re.search(r"user specified size: (\d+) by (\d+)", hints)
        self.assertTrue(asked and size, f"no position asked for before the map: {hints!r}")
        ax, ay = int(asked.group(1)), int(asked.group(2))
        if "window gravity: Center" in hints:
            fx, fy, fw, fh = frame
            aw, ah = int(size.group(1)), int(size.group(2))
            # Twice the centres, in whole pixels; a frame of odd height is off by half a pixel.
            off = (2 * fx + fw - (2 * ax + aw), 2 * fy + fh - (2 * ay + ah))
            self.assertLessEqual(max(map(abs, off)), 1,
                                 f"frame {frame} not centred on the rectangle asked for: {hints!r}")
        else:
            x, y, _, _ = app.window_geometry()
            self.assertEqual((x, y), (ax, ay))

    def test_with_panels_the_frame_is_centred_on_the_area_they_leave(self):
        x, y, width, height = SCREEN
        # Cleanups run last first: every panel ends before the wait.
        self.addCleanup(self.wait_full_work_area)
        for edge, thickness in PANELS:
            panel = self.session.start_panel(edge, thickness)
            self.addCleanup(common.end_group, panel)
            if edge == "top":
                y, height = y + thickness, height - thickness
            elif edge == "left":
                x, width = x + thickness, width - thickness
        area = (x, y, width, height)
        wait_until(lambda: self.session.work_area() == area, f"the window manager's work area to be {area}",
                   describe=self.session.work_area)

        app = self.session.launch()
        self.addCleanup(app.stop)
        self.assertIsNone(checks.centring_fault(app.frame_geometry(), checks.centre(area),
                                                f"the centre of the work area {area}"))

    def wait_full_work_area(self):
        wait_until(lambda: self.session.work_area() == SCREEN, "the work area to be the whole screen again",
                   describe=self.session.work_area)

    def test_result_message_appears_centred_over_the_game_window(self):
        self.assert_result_centred(self.app)

    def test_at_double_scale_window_and_result_message_are_centred_too(self):
        app = self.session.launch(QT_SCALE_FACTOR="2")
        self.addCleanup(app.stop)
        self.assert_frame_centred(app.frame_geometry())
        self.assert_result_centred(app)

    def assert_frame_centred(self, frame):
        self.assertIsNone(checks.centring_fault(frame, SCREEN_CENTRE, "the screen's centre"))

    def assert_result_centred(self, app):
        self.play_to_last_prompt(app)
        app.key("Return")
        app.wait_result_dialog()
        box = common.wait_until(app.result_window, "the result message's window")
        self.assertIsNone(checks.result_message_fault(app.frame_geometry(box), app.frame_geometry()))
        app.dismiss_result(0)

    # --- 1. keys ----------------------------------------------------------------------------

    def test_lone_alt_tap_escape_from_the_menu_and_f10_leave_typing_with_the_game(self):
        app = self.app
        app.start_game()
        app.key("alt")
        app.send("orange")
        app.wait_text(TYPED, "ORANGE")
        app.key("alt+g", "Escape")
        app.send(" go")
        app.wait_text(TYPED, "ORANGE GO")
        app.key("Return")
        app.wait_texts({PROMPT: PROMPTS[1], TYPED: "", SCORE: "SCORE:0"})
        # F10 opens the menu like Alt+G; its items still answer to their access keys.
        app.key("F10", "s")
        app.wait_texts({PROMPT: PROMPTS[0], TYPED: ""})
        app.send("apple")
        app.wait_text(TYPED, "APPLE")

    def test_keys_typed_straight_on_after_a_menu_pick_or_escape_all_arrive(self):
        app = self.app
        app.start_game()
        # While the menu is open it has the keyboard, so the X server sends it every key pressed
        # until it has seen the program let go. Here the letters come after the program has
        # taken the pick and closed the menu, or waits to hear from the server about it, but
        # before the held server has seen it let go: they are sent to the menu's window, and the
        # program reads them only after that window is gone.
        # Each pick follows "ap" typed: Start clears it, Escape leaves it.
        for pick, then, expected in (("s", "apple", {PROMPT: PROMPTS[0], TYPED: "APPLE", SCORE: "SCORE:0"}),
                                     ("Escape", " go", {PROMPT: PROMPTS[0], TYPED: "AP GO"})):
            with self.subTest(pick=pick):
                app.send("\b" * 10 + "ap")
                app.wait_text(TYPED, "AP")
                app.key("alt+g")
                wait_until(app.menu_open, "the game menu to open")
                with contextlib.ExitStack() as server:
                    with app.held_still():
                        app.key(pick)
                        press = server.enter_context(self.session.server_held())
                    steady = []

                    def done_all_it_can():
                        steady.append(app.sleeping())
                        return steady[-STEADY_POLLS:] == [True] * STEADY_POLLS
                    wait_until(done_all_it_can, f"the program to take {pick} as far as it can on the held server")
                    press(*common.keysyms_for(then))
                app.wait_texts(expected)

    # --- 2. the result message ---------------------------------------------------------------

    @guard.reads_key_log
    def test_double_or_held_enter_on_the_last_word_leaves_the_result_open(self):
        app = self.app

        def double_enter():
            self.play_to_last_prompt()

            def send(log):
                self.session.xdotool("key", "--delay", str(int(DOUBLE_PRESS_GAP * 1000)), "Return", "Return")
                log.wait_for_message()
            guard.check_keys_ignored(app, send, "a double Enter")
        guard.in_rounds(app, double_enter)
        app.dismiss_result(0)

        def held_enter():
            self.play_to_last_prompt()

            def send(log):
                self.session.xdotool("keydown", "Return")
                try:
                    log.wait_for_message()
                    # Held past the X server's repeat delay and then past the guard: the message
                    # must have seen a repeat that only the repeat rule can refuse.
                    wait_until(lambda: [k for k in log.keys() if k.press and k.repeat and k.ms >= guard.GUARD_MS],
                               "a repeat of the held Enter to reach the message after its guard",
                               describe=lambda: repr(log.keys()))
                finally:
                    self.session.xdotool("keyup", "Return")
            guard.check_keys_ignored(app, send, "a held Enter")
        guard.in_rounds(app, held_enter)
        app.dismiss_result(0)


class CloseBoxOnlyChecks:
    """The frames of the game and of its result message offer a close box only."""

    # Actions a manager must not offer beyond minimise and maximise, where the window can say so.
    REFUSED_TOO = ()

    def test_window_and_its_result_message_offer_close_but_no_maximise_and_no_minimise(self):
        app = self.app
        self.play_to_last_prompt()
        app.key("Return")
        app.wait_result_dialog()
        box = wait_until(app.result_window, "the result message's window")
        refused = MINIMISE_AND_MAXIMISE + self.REFUSED_TOO
        for name, window in (("main window", app.window), ("result message", box)):
            with self.subTest(name):
                # The manager lists the actions once it has taken the window on.
                actions = wait_until(lambda w=window: self.session.xprop("-id", w, "_NET_WM_ALLOWED_ACTIONS"),
                                     f"the actions of the {name}")
                self.assertEqual([a for a in refused if a in actions], [], actions)
                self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        app.dismiss_result(0)


class OnTheTaskbarChecks:
    """Under a manager that drops a window skipping the taskbar from Alt+Tab too."""

    def test_window_stays_on_the_taskbar_these_managers_tie_to_alt_tab(self):
        # Each of them leaves a window that skips the taskbar (openbox: one of the toolbar type
        # the frame needs) out of Alt+Tab.
        state = x11.xprop_value(self.session.env, "-id", self.app.window, "_NET_WM_STATE") or ""
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", state)


class AltTabChecks:
    """Under a manager that switches windows with Alt+Tab."""

    def test_alt_tab_from_another_window_returns_the_keyboard_to_the_game(self):
        app = self.app
        app.start_game()
        _, other = self.session.start_xterm()
        self.switch_to_other_window(other)
        self.session.alt_tab()
        common.wait_until(app.has_keyboard, "Alt+Tab to return to the game",
                       describe=lambda: f"active window {self.session.active_window()}")
        self.assert_typing_reaches_the_game()

    def test_keyboard_is_back_in_the_game_after_the_result_with_another_window_open(self):
        app = self.app
        xterm, other = self.session.start_xterm()
        self.addCleanup(common.end_group, xterm)
        self.switch_to_other_window(other)
        self.session.alt_tab()
        common.wait_until(app.has_keyboard, "Alt+Tab to return to the game")
        self.play_to_last_prompt()
        app.key("Return")
        app.wait_result_dialog()
        app.dismiss_result(0)
        app.start_game()
        self.assert_typing_reaches_the_game()


class XBellChecks:
    """Under a manager that plays the X bell."""

    def test_start_rings_the_bell_each_time(self):
        app = self.app
        bells = self.session.watch_bell()
        app.start_game()
        common.wait_until(lambda: bells() >= 1, "the bell on Start")
        app.send("app")
        app.menu("s")
        common.wait_until(lambda: bells() >= 2, "the bell on a second Start")
        self.assertEqual(bells(), 2)
