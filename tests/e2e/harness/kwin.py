"""KDE's window manager, kwin, as a test session: kwin_x11 on Xvfb with KDE's default
decoration, and kwin_wayland, Plasma's default session, nested in an Xvfb window."""

import glob
import json
import os
import re
import shutil
import subprocess

from harness import common, wayland, x11
from harness.app import App
from harness.mutter import ManagedX11Session, settled
from harness.sound import SoundServer

# Where Plasma 6 installs its global shortcut service, which a Plasma session starts itself.
_SHORTCUT_SERVICE = ("/usr/libexec/kglobalacceld", "/usr/lib/*/libexec/kglobalacceld")


def shortcut_service():
    """The path of Plasma 6's kglobalacceld, or None where the bus starts the service on demand
    (Plasma 5's kglobalaccel5)."""
    for pattern in _SHORTCUT_SERVICE:
        for path in sorted(glob.glob(pattern)):
            if os.access(path, os.X_OK):
                return path
    return None


class KwinX11Session(ManagedX11Session):
    NAME = "KWin"
    COMMAND = ["kwin_x11", "--replace"]

    def _before_manager(self):
        # kwin's global shortcut service is started through the bus, and crashes without a display.
        subprocess.run(["dbus-update-activation-environment", f"DISPLAY={self.display}",
                        f"XDG_RUNTIME_DIR={self.runtime_dir}", f"HOME={self.runtime_dir}"],
                       env=self.env, check=True, timeout=common.DEFAULT_WAIT, capture_output=True)
        # Plasma 6's service is no longer started through the bus: the session starts it.
        service = shortcut_service()
        if service is not None:
            self._spawn([service])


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


def kwin_wayland_command(folder):
    """A kwin_wayland this machine will execute: the packaged one, or a copy of it in folder.

    Debian 12's binary carries a file capability, and some sandboxes refuse to execute such a
    file; a copy has no capability and runs. It keeps its name, which kwin's own Qt platform
    plugin looks for."""
    path = shutil.which("kwin_wayland")
    if path is None:
        raise AssertionError("kwin_wayland is not installed")
    try:
        done = subprocess.run([path, "--help"], capture_output=True, check=False, timeout=common.DEFAULT_WAIT)
        if done.returncode != 126:
            return path
    except PermissionError:
        pass
    os.makedirs(os.path.join(folder, "bin"), exist_ok=True)
    copy = os.path.join(folder, "bin", "kwin_wayland")
    shutil.copyfile(path, copy)
    os.chmod(copy, 0o755)
    return copy


# How long kwin is given to start its Xwayland.
XWAYLAND_WAIT = 15

# The script kwin runs to tell what it knows of each window: kwin 6 lists windows with
# windowList(), kwin 5 with clientList().
_PROBE = """
var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    var g = w.frameGeometry;
    print("%(marker)s " + JSON.stringify({caption: w.caption, pid: w.pid, frame: [g.x, g.y, g.width, g.height],
        minimizable: w.minimizable, maximizable: w.maximizable, closeable: w.closeable, active: w.active,
        transient: w.transient}));
}
print("%(marker)s end");
"""


class KwinWaylandApp(wayland.WaylandApp):
    """The program on kwin_wayland: read through AT-SPI and kwin's scripting, typed at through the
    keyboard of the X server kwin's output window is on, as from a keyboard plugged into it."""

    key = App.key
    send = App.send
    screenshot = App.screenshot

    def platform(self):
        """The Qt platform the program runs on, from the plugin it loaded."""
        with open(f"/proc/{self.pid}/maps", encoding="utf-8", errors="replace") as f:
            maps = f.read()
        return "xcb" if "libqxcb.so" in maps else "wayland" if "libqwayland" in maps else None

    def windows(self):
        """The program's windows as kwin has them: dicts of caption, frame and allowed actions."""
        return [w for w in self.session.windows() if w["pid"] == self.pid]

    def visible_windows(self):
        return [w["caption"] for w in self.windows()]

    def main_window(self):
        found = [w for w in self.windows() if not w["transient"]]
        return found[0] if len(found) == 1 else None

    def frame_rect(self):
        """The main window with its frame, once it has stopped moving."""
        return settled(lambda: (self.main_window() or {}).get("frame"), "the main window to settle")

    def result_window(self):
        """The result message as kwin has it, or None."""
        found = [w for w in self.windows() if w["transient"]]
        return found[0] if len(found) == 1 else None


class KwinWaylandSession(x11.Session):
    """kwin_wayland as a Plasma session runs it, with Xwayland, nested in a window on Xvfb as kwin
    runs without a GPU of its own; the session's buses and sound server; the program started
    as Plasma starts it."""

    APP = KwinWaylandApp
    SOCKET = "tapspire-kwin"
    OUTPUT = (1024, 768)

    def _start(self):
        super()._start()
        self.env.update(HOME=self.runtime_dir, XDG_CONFIG_HOME=os.path.join(self.runtime_dir, "config"),
                        XDG_CACHE_HOME=os.path.join(self.runtime_dir, "cache"))
        self.sound = SoundServer(self)
        width, height = self.OUTPUT
        command = [kwin_wayland_command(self.runtime_dir), "--x11-display", self.display, "--socket", self.SOCKET,
                   "--xwayland", "--no-lockscreen", "--width", str(width), "--height", str(height)]
        self.kwin_stderr = os.path.join(self.runtime_dir, "kwin.stderr")
        # Lines a script prints are logged under "js"; some packagings keep debug output off.
        with open(self.kwin_stderr, "wb") as stderr:
            self.compositor = self._spawn(command, stderr=stderr,
                                          env=dict(self.env, QT_LOGGING_RULES="js.debug=true;kwin_scripting.debug=true"))
        common.wait_until(lambda: self._alive() and os.path.exists(os.path.join(self.runtime_dir, self.SOCKET)),
                          "kwin_wayland's socket", timeout=60, describe=self.describe)
        # kwin 5 starts its Xwayland with it. kwin 6 started on its own, without the wrapper a
        # Plasma session starts it through, starts none; the game, a Wayland client under Plasma,
        # then runs without DISPLAY.
        try:
            self.xwayland = common.wait_until(self._xwayland, "kwin's Xwayland", timeout=XWAYLAND_WAIT,
                                              describe=self.describe)
        except AssertionError:
            self.xwayland = None
        output = common.wait_until(self._output_window, "kwin's output window", describe=self.describe)
        # The keyboard of the X server goes to kwin's window, and from there to kwin's own.
        self.xdotool("windowfocus", "--sync", output)
        self.probes = 0

    def _output_window(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                              check=False, timeout=common.DEFAULT_WAIT).stdout
        match = re.search(r"^\s*(0x[0-9a-f]+) \"KDE Wayland Compositor", tree, re.MULTILINE)
        return str(int(match.group(1), 16)) if match else None

    def _alive(self):
        if self.compositor.poll() is not None:
            raise AssertionError(f"kwin_wayland ended with status {self.compositor.returncode}:\n{self.describe()}")
        return True

    def describe(self):
        with open(self.kwin_stderr, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]

    def _xwayland(self):
        self._alive()
        done = subprocess.run(["pgrep", "-a", "-P", str(self.compositor.pid), "Xwayland"], capture_output=True,
                              text=True, check=False)
        match = re.search(r"Xwayland (:\d+)", done.stdout)
        return match.group(1) if match else None

    def launch_env(self):
        """As a Plasma session starts the game: Wayland with Xwayland beside it, the toolkit
        choosing its platform."""
        env = {k: v for k, v in self.env.items() if k != "QT_QPA_PLATFORM"}
        env.update(WAYLAND_DISPLAY=self.SOCKET, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                   KDE_FULL_SESSION="true", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("DISPLAY")
        if self.xwayland:
            env["DISPLAY"] = self.xwayland
        return env

    def _kwin(self, path, interface, method, *args):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", path,
                               f"{interface}.{method}", *args], env=self.env, capture_output=True, text=True,
                              check=False, timeout=common.DEFAULT_WAIT)

    def windows(self):
        """Every window kwin manages, as its scripting tells: caption, pid, frame (x, y, width,
        height), whether it may be minimised, maximised and closed, whether it is active, and
        whether it belongs to another window, as a message does."""
        self.probes += 1
        marker = f"tapspire-probe-{self.probes}"
        script = os.path.join(self.runtime_dir, f"{marker}.js")
        with open(script, "w", encoding="utf-8") as f:
            f.write(_PROBE % {"marker": marker})
        loaded = self._kwin("/Scripting", "org.kde.kwin.Scripting", "loadScript", f"string:{script}",
                            f"string:{marker}")
        number = re.search(r"int32 (-?\d+)", loaded.stdout)
        if number is None or int(number.group(1)) < 0:
            raise AssertionError(f"kwin did not load its probe: {loaded.stdout}{loaded.stderr}")
        # kwin 6 names the script's object /Scripting/ScriptN, kwin 5 /N.
        for path in (f"/Scripting/Script{number.group(1)}", f"/{number.group(1)}"):
            if self._kwin(path, "org.kde.kwin.Script", "run").returncode == 0:
                break

        def printed():
            with open(self.kwin_stderr, encoding="utf-8", errors="replace") as f:
                lines = [line.split(marker, 1)[1].strip() for line in f if marker + " " in line]
            return lines if lines and lines[-1] == "end" else None
        lines = common.wait_until(printed, "kwin's probe to answer", describe=self.describe)
        self._kwin("/Scripting", "org.kde.kwin.Scripting", "unloadScript", f"string:{marker}")
        windows = [json.loads(line) for line in lines[:-1]]
        for window in windows:
            window["frame"] = tuple(round(v, 2) for v in window["frame"])
        return windows


