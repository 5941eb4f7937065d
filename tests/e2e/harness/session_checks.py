"""Checks of the game in a whole desktop session (GNOME's or KDE's), started as the session starts
programs and heard through the session's sound server. A test class takes SessionChecks, and
ResultMessageChecks where the desktop frames the result message with a close box only."""

from harness import checks, common
from harness.common import FEEDBACK, PROMPT, PROMPTS, TYPED


class SessionChecks:
    """What holds in a desktop session with its own sound server, whichever desktop it is; the test
    class names the session (SESSION)."""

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
        app.miss_through(0, len(PROMPTS) - 1)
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
        return box, checks.settled(lambda: app.frame_geometry(box), "the result message to settle")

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


class ResultMessageChecks:
    """The result message centred over the game, with a close box only and its whole title."""

    def test_result_message_is_centred_over_the_game_with_a_close_box_only_and_its_whole_title(self):
        app = self.launch()
        main_frame = self.frame_of(app)
        height = checks.title_height(app, app.window)
        whole = checks.drawn_title(app, main_frame, height)
        before = self.play_to_result(app)
        window, frame = self.result_frame(app, main_frame, before)
        faults = [fault for fault in [checks.result_message_fault(frame, main_frame)] if fault]
        buttons = checks.frame_buttons_fault(app, window)
        if buttons:
            faults.append(f"buttons: {buttons}")
        title = checks.title_fault(app, window, frame, whole)
        if title:
            faults.append(f"title: {title}")
        app.screenshot(f"e2e-{type(self).__name__.lower()}-result.png")
        self.assertEqual(faults, [], "the result message")
        app.dismiss_result(0)
