"""tapspire-blitz started where no X display can be reached."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402


def absent_display():
    """A display name no X server answers to: neither its socket nor its lock file exists."""
    for number in range(4000, 5000):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("every display number in range is taken")


# How Qt's own fatal message begins when no platform plugin could start.
QT_NO_PLATFORM = "This application failed to start because no Qt platform plugin could be initialized."


def binary_without_plugins(folder):
    """A copy of the game whose qt.conf points Qt at an empty plugin folder, as on a system where
    the platform plugin is not installed."""
    os.mkdir(os.path.join(folder, "plugins"))
    copy = shutil.copy(common.BINARY, folder)
    with open(os.path.join(folder, "qt.conf"), "w", encoding="ascii") as conf:
        conf.write("[Paths]\nPlugins=plugins\n")
    return copy


class WithoutDisplay(unittest.TestCase):
    def run_without_display(self, display, extra_env=None, hide_plugins=False):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                            "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH")}
        if display is not None:
            env["DISPLAY"] = display
        env.update(extra_env or {})
        with tempfile.TemporaryDirectory(prefix="tapspire-nodisplay-") as cwd, \
                tempfile.TemporaryDirectory(prefix="tapspire-noplugins-") as installed:
            binary = binary_without_plugins(installed) if hide_plugins else common.BINARY
            done = subprocess.run([binary], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60, check=False)
            leftovers = os.listdir(cwd)
        return done, leftovers

    def assert_summary_then_qt_message(self, done, leftovers):
        """Status 1 and no core dump; on stderr one line of the program's own, then Qt's fatal
        message and nothing else. Returns the program's line."""
        stderr = done.stderr.decode(errors="replace")
        # A negative status is a signal (an abort would also leave a core dump).
        self.assertEqual(done.returncode, 1, stderr)
        self.assertEqual(leftovers, [], "files left behind, such as a core dump")
        self.assertEqual(done.stdout, b"")
        self.assertTrue(stderr.endswith("\n"), stderr)
        summary, _, qt_message = stderr.partition("\n")
        self.assertTrue(summary.startswith("tapspire-blitz: "), stderr)
        self.assertTrue(qt_message.startswith(QT_NO_PLATFORM), stderr)
        return summary

    def test_exits_with_status_1_and_one_line_naming_the_display(self):
        cases = [("unset", None), ("empty", ""), ("absent server", absent_display())]
        for name, display in cases:
            with self.subTest(display=name):
                summary = self.assert_summary_then_qt_message(*self.run_without_display(display))
                self.assertIn("display", summary.lower())
                if display:
                    self.assertIn(f"DISPLAY={display}", summary)
                self.assertNotIn("qt6-wayland", summary)

    def test_wayland_without_its_plugin_and_no_x_display_names_the_package(self):
        done, leftovers = self.run_without_display(
            None, {"WAYLAND_DISPLAY": "wayland-1", "QT_QPA_PLATFORM": "wayland"}, hide_plugins=True)
        summary = self.assert_summary_then_qt_message(done, leftovers)
        self.assertIn("Wayland", summary)
        self.assertIn("qt6-wayland", summary)


if __name__ == "__main__":
    runner.main()
