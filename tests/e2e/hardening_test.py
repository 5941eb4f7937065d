"""The built tapspire-blitz carries the hardening the build asks for, as readelf sees it."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402


def readelf(*options):
    return subprocess.run(["readelf", "--wide", *options, common.BINARY], capture_output=True, text=True,
                          check=True, timeout=60, env=dict(os.environ, LC_ALL="C")).stdout


class Hardening(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.header = readelf("--file-header")
        cls.dynamic = readelf("--dynamic")
        cls.segments = readelf("--segments")
        cls.imports = {m.group(1) for m in re.finditer(r"\bUND\s+(\w+)", readelf("--dyn-syms"))}

    def test_position_independent_executable(self):
        self.assertRegex(self.header, r"Type:\s+DYN\b")
        self.assertRegex(self.dynamic, r"\(FLAGS_1\)\s+Flags:.*\bPIE\b")

    def test_full_relro(self):
        self.assertRegex(self.segments, r"(?m)^\s*GNU_RELRO\b")
        self.assertRegex(self.dynamic, r"\(FLAGS\)\s+.*\bBIND_NOW\b|\(FLAGS_1\)\s+Flags:.*\bNOW\b")

    def test_stack_protector(self):
        self.assertIn("__stack_chk_fail", self.imports)

    def test_fortified_libc_calls(self):
        fortified = sorted(s for s in self.imports if re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail")
        self.assertTrue(fortified, f"no fortified call among {sorted(self.imports)}")


if __name__ == "__main__":
    runner.main()
