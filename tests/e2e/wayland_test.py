"""tapspire-blitz running natively on Wayland, under a headless sway, typed at through a keyboard
plugged into sway's seat for the whole session.

sway refuses to run as root, so a run as root goes on as the unprivileged account nobody.
"""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, runner, wayland  # noqa: E402
from harness.play_checks import WholeGameChecks  # noqa: E402
from harness.common import FEEDBACK, PROMPT, PROMPTS  # noqa: E402


class NativeWayland(WholeGameChecks, runner.SessionTestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wayland.WaylandSession()

    def setUp(self):
        self.app = self.session.launch(**guard.launch_env_for(self))
        self.addCleanup(self.app.stop)

    @guard.reads_key_log
    def test_menu_typing_flash_result_and_exit_from_the_menu(self):
        app = self.app
        app.wait_idle(0)
        self.assertEqual(app.visible_windows(), [common.CAPTION])
        app.screenshot("e2e-wayland-idle.png")

        heard = len(self.session.sound.streams())
        app.start_game()
        self.session.sound.wait_stream(heard, "the bell on Start")

        # A lone Alt tap leaves the keyboard with the game.
        app.key("alt")
        feedback = app.answer(PROMPTS[0].lower())
        self.assertRegex(feedback, common.POINTS_TEXT)
        app.wait_feedback_shown()
        common.wait_until(lambda: not app.showing(FEEDBACK), "the feedback to hide again")

        def second_enter():
            if app.text(PROMPT) == common.IDLE_PROMPT:
                # A later round plays a fresh game of misses.
                app.start_game()
            app.miss_through(PROMPTS.index(app.text(PROMPT)), len(PROMPTS) - 1)

            def send(log):
                app.key("Return")
                log.wait_for_message()
                # A second Enter right behind the last one leaves the score code on screen.
                app.key("Return")
            guard.check_keys_ignored(app, send, "a second Enter")
        app.wait_text(PROMPT, PROMPTS[1])
        guard.in_rounds(app, second_enter)
        dialog, text_label, _ = app.wait_result_dialog()
        self.assertRegex(text_label.name, common.RESULT_TEXT)
        self.assertEqual(dialog.name, common.CAPTION)

        score = int(common.RESULT_TEXT.fullmatch(text_label.name).group(1))
        app.dismiss_result(score)
        self.assertEqual(app.play_again_then_quit(), 0, app.stderr())

    def test_compositor_close_and_sigterm_end_the_program_with_status_0(self):
        app = self.app
        app.start_game()
        # What the compositor does when the player closes the window.
        subprocess.run(["swaymsg", f"[pid={app.pid}]", "kill"], env=self.session.env, check=True,
                       capture_output=True, timeout=common.DEFAULT_WAIT)
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())

        again = self.session.launch()
        self.addCleanup(again.stop)
        again.wait_idle(0)
        again.proc.send_signal(signal.SIGTERM)
        status, _ = again.wait_exit()
        self.assertEqual(status, 0, again.stderr())


if __name__ == "__main__":
    runner.main(unprivileged=True)
