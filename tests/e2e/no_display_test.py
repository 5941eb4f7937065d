"""tapspire-blitz started where no X display can be reached."""

import os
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


class WithoutDisplay(unittest.TestCase):
    def run_without_display(self, display):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        if display is not None:
            env["DISPLAY"] = display
        with tempfile.TemporaryDirectory(prefix="tapspire-nodisplay-") as cwd:
            done = subprocess.run([common.BINARY], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60, check=False)
            leftovers = os.listdir(cwd)
        return done, leftovers

    def test_exits_with_status_1_and_one_line_naming_the_display(self):
        cases = [("unset", None), ("empty", ""), ("absent server", absent_display())]
        for name, display in cases:
            with self.subTest(display=name):
                done, leftovers = self.run_without_display(display)
                stderr = done.stderr.decode(errors="replace")
                # A negative status is a signal (an abort would also leave a core dump).
                self.assertEqual(done.returncode, 1, stderr)
                self.assertEqual(leftovers, [], "files left behind, such as a core dump")
                self.assertEqual(done.stdout, b"")
                lines = stderr.splitlines()
                self.assertEqual(len(lines), 1, stderr)
                self.assertTrue(stderr.endswith("\n"), stderr)
                self.assertIn("display", lines[0].lower())
                if display:
                    self.assertIn(f"DISPLAY={display}", lines[0])


if __name__ == "__main__":
    runner.main()
