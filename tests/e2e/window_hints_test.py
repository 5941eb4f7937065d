"""What tapspire-blitz's main window tells the window manager, read with xprop."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import runner  # noqa: E402


class WindowHints(runner.SessionTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = cls.session.launch()

    def xprop(self, *names):
        return subprocess.run(["xprop", "-id", self.app.window, *names], env=self.session.env,
                              capture_output=True, text=True, check=True, timeout=30).stdout

    def test_main_window_asks_to_be_left_out_of_the_taskbar(self):
        out = self.xprop("_NET_WM_STATE")
        self.assertRegex(out, r"_NET_WM_STATE\(ATOM\) = .*\b_NET_WM_STATE_SKIP_TASKBAR\b")

    def test_main_window_cannot_be_resized(self):
        hints = self.xprop("WM_NORMAL_HINTS")
        minimum = re.search(r"program specified minimum size: (\d+) by (\d+)", hints)
        maximum = re.search(r"program specified maximum size: (\d+) by (\d+)", hints)
        self.assertIsNotNone(minimum, hints)
        self.assertIsNotNone(maximum, hints)
        self.assertEqual(minimum.groups(), maximum.groups())
        _, _, width, height = self.app.window_geometry()
        self.assertEqual((str(width), str(height)), minimum.groups())

    def test_main_window_accepts_close_requests_from_the_window_manager(self):
        self.assertRegex(self.xprop("WM_PROTOCOLS"), r"\bWM_DELETE_WINDOW\b")


if __name__ == "__main__":
    runner.main()
