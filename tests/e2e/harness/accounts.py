"""Running a test script again as an unprivileged user, for programs that refuse to run as root."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from harness import common


# The account every Debian system has for unprivileged work; nothing is added to the machine.
UNPRIVILEGED_USER = "nobody"


def rerun_unprivileged(script, rest):
    """Runs the calling script again as the unprivileged account, on copies it can read."""
    account = pwd.getpwnam(UNPRIVILEGED_USER)
    workdir = tempfile.mkdtemp(prefix="tapspire-e2e-user-")
    try:
        os.chmod(workdir, 0o755)
        copies = {}
        facts = os.environ["TAPSPIRE_E2E_PROGRAM_FACTS"]
        helpers = [common.KEYBOARD_HELPER] if common.KEYBOARD_HELPER else []
        for path, mode in ((common.BINARY, 0o755), (script, 0o755), (facts, 0o644), *((h, 0o755) for h in helpers)):
            copies[path] = shutil.copy2(path, workdir)
            os.chmod(copies[path], mode)
        # The script imports the harness from next to itself.
        package = os.path.dirname(os.path.abspath(__file__))
        shutil.copytree(package, os.path.join(workdir, os.path.basename(package)),
                        ignore=shutil.ignore_patterns("__pycache__"))
        # A home and a runtime folder of its own, which only it may read: the account's own home
        # (/nonexistent) does not exist, and other work may run as the same account.
        private = {}
        for name in ("out", "home", "runtime"):
            private[name] = os.path.join(workdir, name)
            os.mkdir(private[name], 0o700)
            os.chown(private[name], account.pw_uid, account.pw_gid)
        out = private["out"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": os.environ.get("LANG", "C.UTF-8"),
               "HOME": private["home"], "XDG_RUNTIME_DIR": private["runtime"], "TMPDIR": private["runtime"],
               "TAPSPIRE_E2E_PROGRAM_FACTS": copies[facts]}
        helper_args = [arg for h in helpers for arg in ("--keyboard-helper", copies[h])]
        proc = subprocess.Popen([sys.executable, "-B", copies[script], "--binary", copies[common.BINARY], "--out", out,
                                 *helper_args, *rest], env=env, cwd=workdir, user=account.pw_uid, group=account.pw_gid,
                                extra_groups=[], start_new_session=True)
        common.CHILDREN.append(proc)
        status = proc.wait()
        for name in os.listdir(out):
            shutil.copy(os.path.join(out, name), common.OUT_DIR)
        return status
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


