"""Running a test script again as an unprivileged user, for programs that refuse to run as root."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from harness import common


UNPRIVILEGED_USER = "tapspire-e2e"


def _unprivileged_account():
    try:
        return pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        pass
    made = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                           "--shell", "/usr/sbin/nologin", UNPRIVILEGED_USER],
                          capture_output=True, check=False, timeout=60)
    try:
        return pwd.getpwnam(UNPRIVILEGED_USER)
    except KeyError:
        print(f"could not add {UNPRIVILEGED_USER} ({made.stderr.decode().strip()}); using nobody",
              file=sys.stderr)
        return pwd.getpwnam("nobody")


def rerun_unprivileged(script, rest):
    """Runs the calling script again as an unprivileged user, on copies it can read."""
    account = _unprivileged_account()
    workdir = tempfile.mkdtemp(prefix="tapspire-e2e-user-")
    try:
        os.chmod(workdir, 0o755)
        copies = {}
        for path in (common.BINARY, script):
            copies[path] = shutil.copy2(path, workdir)
            os.chmod(copies[path], 0o755)
        # The script imports the harness from next to itself.
        package = os.path.dirname(os.path.abspath(__file__))
        shutil.copytree(package, os.path.join(workdir, os.path.basename(package)),
                        ignore=shutil.ignore_patterns("__pycache__"))
        out = os.path.join(workdir, "out")
        os.mkdir(out)
        os.chown(out, account.pw_uid, account.pw_gid)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": os.environ.get("LANG", "C.UTF-8"),
               "HOME": workdir}
        proc = subprocess.Popen([sys.executable, "-B", copies[script], "--binary", copies[common.BINARY], "--out", out,
                                 *rest], env=env, cwd=workdir, user=account.pw_uid, group=account.pw_gid,
                                extra_groups=[], start_new_session=True)
        common.CHILDREN.append(proc)
        status = proc.wait()
        for name in os.listdir(out):
            shutil.copy(os.path.join(out, name), common.OUT_DIR)
        return status
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


