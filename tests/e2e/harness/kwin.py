"""KDE's window manager, kwin, as a test session: kwin_x11 on Xvfb with KDE's default
decoration, and kwin_wayland where this machine lets it run."""

import shutil
import subprocess

from harness import common
from harness.mutter import ManagedX11Session


class KwinX11Session(ManagedX11Session):
    NAME = "KWin"
    COMMAND = ["kwin_x11", "--replace"]

    def _before_manager(self):
        # kwin's global shortcut service is started through the bus, and crashes without a display.
        subprocess.run(["dbus-update-activation-environment", f"DISPLAY={self.display}",
                        f"XDG_RUNTIME_DIR={self.runtime_dir}", f"HOME={self.runtime_dir}"],
                       env=self.env, check=True, timeout=common.DEFAULT_WAIT, capture_output=True)


    def start_manager(self):
        super().start_manager()
        # kwin loads its window switcher on the first Alt+Tab, and that first one switches
        # nothing; a desktop in use has long had it.
        self.alt_tab()

    def _wm_ready(self):
        # Alt+Tab and the other shortcuts work once kwin's shortcut service is on the bus.
        return super()._wm_ready() and self._shortcuts_ready()

    def _shortcuts_ready(self):
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                               "string:org.kde.kglobalaccel"], env=self.env, capture_output=True, text=True,
                              check=False, timeout=common.DEFAULT_WAIT)
        return "boolean true" in done.stdout


class KwinX11LateSession(KwinX11Session):
    """An X server whose kwin_x11 starts only when the test calls start_manager(), as on a
    desktop whose window manager is still starting when the game is launched."""

    MANAGER_AT_START = False


def kwin_wayland_refusal():
    """Why kwin_wayland cannot run here, or None when it can.

    Its binary carries a file capability, and some sandboxes refuse to execute such a file."""
    path = shutil.which("kwin_wayland")
    if path is None:
        return "kwin_wayland is not installed"
    try:
        done = subprocess.run([path, "--version"], capture_output=True, check=False, timeout=common.DEFAULT_WAIT)
    except PermissionError as error:
        return f"this machine refuses to execute kwin_wayland: {error}"
    if done.returncode == 126 or b"not permitted" in done.stderr.lower():
        return "this machine refuses to execute kwin_wayland"
    return None
