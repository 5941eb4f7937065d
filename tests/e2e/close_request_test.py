"""Close requests (WM_DELETE_WINDOW) while the result message of tapspire-blitz is open."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, guard, runner  # noqa: E402
from harness.common import PROMPT, PROMPTS, SCORE  # noqa: E402


class CloseRequestWhileResultOpen(runner.SessionTestCase):
    def setUp(self):
        self.app = self.session.launch()
        self.addCleanup(self.app.stop)
        self.app.start_game()

    def open_result(self):
        dialog, text_label, _ = self.app.finish_with_misses()
        self.assertRegex(text_label.name, common.RESULT_TEXT)
        windows = self.app.visible_windows()
        self.assertEqual(len(windows), 2)
        return dialog, next(w for w in windows if w != self.app.window)

    def assert_result_still_open(self):
        # Once a Tab sent after the request has been handled, so has the request.
        guard.tab_sentinel(self.app, "a close request")
        self.app.check_running()
        self.assertIsNotNone(self.app.result_dialog(), "the result message went away")
        self.assertEqual(self.app.text(PROMPT), PROMPTS[-1])

    def test_main_window_refuses_repeated_close_requests_and_the_message_still_works(self):
        app = self.app
        self.open_result()
        for _ in range(3):
            app.request_close()
            self.assert_result_still_open()

        app.dismiss_result(0)
        self.assertEqual(app.visible_windows(), [app.window])
        app.check_running()

        # The game is fully usable again, and a later close request is honoured.
        app.start_game()
        app.answer(PROMPTS[0].lower())
        self.assertRegex(app.text(SCORE), r"SCORE:\d+")
        app.request_close()
        status, result_seen = app.wait_exit(watch_result_dialog=True)
        self.assertEqual(status, 0, app.stderr())
        self.assertFalse(result_seen)

    def test_close_request_to_the_message_itself_dismisses_it_like_ok(self):
        app = self.app
        _, result_window = self.open_result()
        app.request_close(result_window)
        app.wait_no_result_dialog()
        app.wait_idle(0)
        app.check_running()
        self.assertEqual(app.visible_windows(), [app.window])

        common.wait_until(app.has_keyboard, "the main window to have the keyboard back")
        app.menu("x")
        status, _ = app.wait_exit()
        self.assertEqual(status, 0, app.stderr())


if __name__ == "__main__":
    runner.main()
