"""Every way out of tapspire-blitz, from every state it can be in."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import runner  # noqa: E402
from harness.common import PROMPTS, TYPED  # noqa: E402

SIGNAL_EXIT_LIMIT = 1.0


def reach_idle(app):
    app.wait_idle(0)


def reach_game(app):
    app.start_game()
    app.send("app")
    app.wait_text(TYPED, "APP")


def reach_flash(app):
    app.start_game()
    app.answer(PROMPTS[0])
    app.wait_feedback_shown()


def reach_result(app):
    app.start_game()
    app.finish_with_misses()


STATES = {"idle": reach_idle, "game": reach_game, "flash": reach_flash, "result": reach_result}
WAYS = ("menu exit", "close request", "SIGTERM", "SIGINT")
# The result message is modal: the menu cannot be reached while it is open.
UNREACHABLE = {("result", "menu exit")}
UNDER_WAY = {"game", "flash"}


class WaysOut(runner.SessionTestCase):
    def leave(self, app, state, way):
        """Takes the way out; returns (status, whether a result message was seen meanwhile)."""
        watch = state in UNDER_WAY
        if way == "menu exit":
            app.menu("x")
        elif way == "close request":
            app.request_close()
            if state == "result":
                # The main window refuses to close while the game waits inside the message.
                self.assertIsNotNone(app.result_dialog())
                app.check_running()
                app.dismiss_result(0)
                app.check_running()
                app.request_close()
        else:
            app.proc.send_signal(signal.SIGTERM if way == "SIGTERM" else signal.SIGINT)
            return app.wait_exit(SIGNAL_EXIT_LIMIT, watch_result_dialog=watch)
        return app.wait_exit(watch_result_dialog=watch)

    def test_each_way_out_of_each_state_ends_the_process_with_status_0(self):
        for state, reach in STATES.items():
            for way in WAYS:
                if (state, way) in UNREACHABLE:
                    continue
                with self.subTest(state=state, way=way):
                    app = self.session.launch()
                    try:
                        reach(app)
                        status, result_seen = self.leave(app, state, way)
                        if status is None:
                            self.fail(f"still running after the {way}; result message "
                                      f"{'open' if app.result_dialog() else 'not open'}; "
                                      f"labels {app.texts()}")
                        self.assertEqual(status, 0, app.stderr())
                        self.assertFalse(result_seen, "a result message appeared for a game under way")
                    finally:
                        app.stop()


if __name__ == "__main__":
    runner.main()
