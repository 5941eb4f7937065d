"""tapspire-blitz under real X11 window managers, driven like a keyboard player would.

One test class per window manager; the command line names the class to run.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import runner  # noqa: E402
from harness.wm_checks import (AltTabChecks, CloseBoxOnlyChecks, OnTheTaskbarChecks,  # noqa: E402
                               WindowManagerChecks, XBellChecks, FULL_SCREEN)


class Openbox(WindowManagerChecks, CloseBoxOnlyChecks, OnTheTaskbarChecks, AltTabChecks, XBellChecks,
              unittest.TestCase):
    WM = "openbox"
    REFUSED_TOO = (FULL_SCREEN,)


class Metacity(WindowManagerChecks, CloseBoxOnlyChecks, OnTheTaskbarChecks, AltTabChecks, XBellChecks,
               unittest.TestCase):
    WM = "metacity"
    REFUSED_TOO = (FULL_SCREEN,)


class Xfwm4(WindowManagerChecks, CloseBoxOnlyChecks, OnTheTaskbarChecks, AltTabChecks, XBellChecks,
            unittest.TestCase):
    # xfwm4 offers full screen to every window, whatever its hints.
    WM = "xfwm4"


if __name__ == "__main__":
    runner.main()
