"""The command line every test script takes, and the base class of the session tests."""

import argparse
import os
import signal
import sys
import unittest
import warnings

from harness import accounts, common
from harness.common import end_group
from harness.x11 import Session


def _end_on_sigterm(signum, _frame):
    # unittest would record an exception raised here as one test's error and go on with the
    # next, so the sessions are ended here and the script leaves at once.
    for session in list(common.SESSIONS):
        session.close()
    for child in common.CHILDREN:
        end_group(child)
    os._exit(128 + signum)


class SessionTestCase(unittest.TestCase):
    """One X server and bus session shared by a test class; each test launches its own program."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()


def main(unprivileged=False):
    """Parses the paths CMake passes, then runs the unittest cases of the calling script.

    With unprivileged set, a run as root hands the script over to an unprivileged user."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--close-helper")
    parser.add_argument("--bell-helper")
    parser.add_argument("--panel-helper")
    parser.add_argument("--hold-helper")
    parser.add_argument("--keyboard-helper")
    parser.add_argument("--out", default=os.getcwd())
    args, rest = parser.parse_known_args()
    common.BINARY = os.path.abspath(args.binary)
    common.CLOSE_HELPER = args.close_helper and os.path.abspath(args.close_helper)
    common.BELL_HELPER = args.bell_helper and os.path.abspath(args.bell_helper)
    common.PANEL_HELPER = args.panel_helper and os.path.abspath(args.panel_helper)
    common.HOLD_HELPER = args.hold_helper and os.path.abspath(args.hold_helper)
    common.KEYBOARD_HELPER = args.keyboard_helper and os.path.abspath(args.keyboard_helper)
    common.OUT_DIR = os.path.abspath(args.out)
    signal.signal(signal.SIGTERM, _end_on_sigterm)
    if unprivileged and os.geteuid() == 0:
        sys.exit(accounts.rerun_unprivileged(os.path.abspath(sys.argv[0]), rest))
    # PyGObject's importer warns on every import under unittest's default warning filter.
    warnings.filterwarnings("ignore", category=ImportWarning)
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], warnings=False)
