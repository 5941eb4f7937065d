"""tapspire-blitz started where it cannot show its window: its own line first, then what Qt
said about the cause, and no advice that does not fit the case."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402
from harness.x11 import Session  # noqa: E402


def absent_display():
    """A display name no X server answers to: neither its socket nor its lock file exists."""
    for number in range(4000, 5000):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("every display number in range is taken")


# How Qt's own fatal message begins when no platform plugin could start.
QT_NO_PLATFORM = "This application failed to start because no Qt platform plugin could be initialized."
# Qt's advice whatever the cause; reinstalling the game brings no display.
QT_BLANKET_ADVICE = "Reinstalling the application"


def binary_without_plugins(folder, keep=()):
    """A copy of the game whose qt.conf points Qt at a plugin folder holding only the platform
    plugins named in keep, as on a system where the others are not installed."""
    os.makedirs(os.path.join(folder, "plugins", "platforms"))
    for plugin in keep:
        shutil.copy(os.path.join(qt_platform_plugins(), f"libq{plugin}.so"), os.path.join(folder, "plugins", "platforms"))
    copy = shutil.copy(common.BINARY, folder)
    with open(os.path.join(folder, "qt.conf"), "w", encoding="ascii") as conf:
        conf.write("[Paths]\nPlugins=plugins\n")
    return copy


def qt_platform_plugins():
    """Where this machine's Qt keeps its platform plugins."""
    done = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"], capture_output=True, text=True,
                          timeout=60, check=False)
    folder = done.stdout.strip() if done.returncode == 0 else "/usr/lib/x86_64-linux-gnu/qt6/plugins"
    return os.path.join(folder, "platforms")


class WithoutDisplay(unittest.TestCase):
    def run_without_display(self, display, extra_env=None, hide_plugins=False, keep_plugins=()):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                            "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH")}
        if display is not None:
            env["DISPLAY"] = display
        env.update(extra_env or {})
        with tempfile.TemporaryDirectory(prefix="tapspire-nodisplay-") as cwd, \
                tempfile.TemporaryDirectory(prefix="tapspire-noplugins-") as installed:
            binary = binary_without_plugins(installed, keep_plugins) if hide_plugins else common.BINARY
            done = subprocess.run([binary], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60, check=False)
            leftovers = os.listdir(cwd)
        return done, leftovers

    def assert_summary_then_qt_message(self, done, leftovers, cause):
        """Status 1 and no core dump; on stderr one line of the program's own, then Qt's lines,
        among them one matching the pattern cause, then Qt's fatal message, without its blanket
        advice. Returns the program's line."""
        stderr = done.stderr.decode(errors="replace")
        # A negative status is a signal (an abort would also leave a core dump).
        self.assertEqual(done.returncode, 1, stderr)
        self.assertEqual(leftovers, [], "files left behind, such as a core dump")
        self.assertEqual(done.stdout, b"")
        self.assertTrue(stderr.endswith("\n"), stderr)
        summary, _, qt_said = stderr.partition("\n")
        self.assertTrue(summary.startswith("tapspire-blitz: "), stderr)
        before_fatal, fatal, _ = qt_said.partition(QT_NO_PLATFORM)
        self.assertTrue(fatal, f"Qt's fatal message is missing:\n{stderr}")
        if cause is not None:
            self.assertRegex(before_fatal, re.compile(cause, re.M), f"Qt's cause is missing:\n{stderr}")
        self.assertNotIn(QT_BLANKET_ADVICE, stderr)
        return summary

    def test_no_display_says_so_then_qts_cause(self):
        absent = absent_display()
        cases = [("unset", None, r"^qt\.qpa\.xcb: could not connect to display *$"),
                 ("empty", "", r"^qt\.qpa\.xcb: could not connect to display *$"),
                 ("nobody answers", absent, rf"^qt\.qpa\.xcb: could not connect to display {absent}$")]
        for name, display, cause in cases:
            with self.subTest(display=name):
                summary = self.assert_summary_then_qt_message(*self.run_without_display(display), cause)
                self.assertIn("display", summary.lower())
                if display:
                    self.assertIn(f"DISPLAY={display}", summary)
                self.assertNotIn("qt6-wayland", summary)

    def test_wayland_without_its_plugin_and_no_x_display_names_the_package(self):
        cases = [
            # Nothing asked for: Qt tries X11, whose display is missing too.
            ("X11's plugin alone", {"WAYLAND_DISPLAY": "wayland-1", "XDG_SESSION_TYPE": "wayland"}, ("xcb",),
             r"^qt\.qpa\.xcb: could not connect to display"),
            ("Wayland asked for, no plugin at all", {"WAYLAND_DISPLAY": "wayland-1", "QT_QPA_PLATFORM": "wayland"}, (),
             r'^qt\.qpa\.plugin: Could not find the Qt platform plugin "wayland"'),
        ]
        for name, extra_env, plugins, cause in cases:
            with self.subTest(case=name):
                done, leftovers = self.run_without_display(None, extra_env, hide_plugins=True, keep_plugins=plugins)
                summary = self.assert_summary_then_qt_message(done, leftovers, cause)
                self.assertIn("Wayland", summary)
                self.assertIn("qt6-wayland", summary)

    def test_platform_qt_does_not_have_is_named_with_the_ones_it_has(self):
        # With a display that does answer: the display is not the cause.
        session = Session()
        self.addCleanup(session.close)
        done, leftovers = self.run_without_display(session.display, {"QT_QPA_PLATFORM": "nosuch"})
        summary = self.assert_summary_then_qt_message(
            done, leftovers, r'^qt\.qpa\.plugin: Could not find the Qt platform plugin "nosuch"')
        self.assertIn("QT_QPA_PLATFORM=nosuch", summary)
        self.assertIn("xcb", summary)
        self.assertNotIn("DISPLAY=", summary)


if __name__ == "__main__":
    runner.main()
