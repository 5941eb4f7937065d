"""The programs are built with Debian's hardening: every translation unit that goes into
tapspire-blitz and tapspire-verify is compiled with the stack protector, fortified libc calls and
checked containers, with the optimisation fortification needs, as the build's own compile commands
say; and the linker made tapspire-blitz a position-independent executable with full RELRO, as
readelf sees it. What the program happens to call does not enter into it."""

import json
import os
import re
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Folders whose code is built for tests or benchmarks only, never shipped.
NOT_SHIPPED = ("tests", "bench")


def readelf(*options):
    return subprocess.run(["readelf", "--wide", *options, common.BINARY], capture_output=True, text=True,
                          check=True, timeout=60, env=dict(os.environ, LC_ALL="C")).stdout


def shipped_compilations():
    """(source as named in the tree, compiler arguments) for every shipped translation unit."""
    path = os.environ.get("TAPSPIRE_COMPILE_COMMANDS")
    if not path:
        raise RuntimeError("TAPSPIRE_COMPILE_COMMANDS is not set: run the end-to-end tests through ctest")
    build_dir = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    shipped = []
    for entry in entries:
        source = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        # Sources in the tree, and those the build generates for them (Qt's moc) in its own folder.
        for root in (build_dir, SOURCE_DIR):
            if os.path.commonpath([source, root]) == root:
                name = os.path.relpath(source, root)
                break
        else:
            continue
        if name.split(os.sep)[0] in NOT_SHIPPED or name.startswith("build"):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        shipped.append((name, arguments))
    return shipped


def last(arguments, pattern):
    """The last argument that fullmatches pattern, as the compiler takes the last one; None if none."""
    found = None
    for argument in arguments:
        if re.fullmatch(pattern, argument):
            found = argument
    return found


class Hardening(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.header = readelf("--file-header")
        cls.dynamic = readelf("--dynamic")
        cls.segments = readelf("--segments")
        cls.compilations = shipped_compilations()

    def test_the_programs_own_sources_are_all_judged(self):
        names = {name.split(os.sep)[0] for name, _ in self.compilations}
        for folder in ("game", "desktop", "fonts", "accessibility", "window", "app", "verify"):
            self.assertIn(folder, names, f"no compile command for {folder}/")

    def test_every_shipped_unit_asks_for_the_stack_protector(self):
        unprotected = [name for name, arguments in self.compilations
                       if last(arguments, r"-f(no-)?stack-protector(-strong|-all)?") not in
                       ("-fstack-protector-strong", "-fstack-protector-all")]
        self.assertEqual(unprotected, [])

    def test_every_shipped_unit_asks_for_fortified_calls_with_the_optimisation_they_need(self):
        unfortified = []
        for name, arguments in self.compilations:
            # A later -U or -D of the macro undoes an earlier one, as the preprocessor reads them.
            define = last(arguments, r"-[DU]_FORTIFY_SOURCE(=.*)?")
            level = re.fullmatch(r"-D_FORTIFY_SOURCE=(\d+)", define or "")
            # glibc fortifies nothing without optimisation, and no -O means -O0.
            optimisation = last(arguments, r"-O.*") or "-O0"
            if not level or int(level.group(1)) < 2 or optimisation == "-O0":
                unfortified.append(f"{name}: {define} {optimisation}")
        self.assertEqual(unfortified, [])

    def test_every_shipped_unit_asks_for_checked_containers(self):
        unchecked = [name for name, arguments in self.compilations
                     if last(arguments, r"-[DU]_GLIBCXX_ASSERTIONS(=.*)?") not in ("-D_GLIBCXX_ASSERTIONS",
                                                                                  "-D_GLIBCXX_ASSERTIONS=1")]
        self.assertEqual(unchecked, [])

    def test_position_independent_executable(self):
        self.assertRegex(self.header, r"Type:\s+DYN\b")
        self.assertRegex(self.dynamic, r"\(FLAGS_1\)\s+Flags:.*\bPIE\b")

    def test_full_relro(self):
        self.assertRegex(self.segments, r"(?m)^\s*GNU_RELRO\b")
        self.assertRegex(self.dynamic, r"\(FLAGS\)\s+.*\bBIND_NOW\b|\(FLAGS_1\)\s+Flags:.*\bNOW\b")


if __name__ == "__main__":
    runner.main()
