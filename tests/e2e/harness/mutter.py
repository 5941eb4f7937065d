"""GNOME's window manager, mutter, as a test session: on Xvfb as an X11 window manager, or
headless as a Wayland compositor with or without its Xwayland.

Under the Wayland compositor, keys reach the program the way a player's keyboard does: through
mutter's own input, driven over its remote-desktop D-Bus API. Screenshots come from its
screen-cast API through PipeWire, so the sound server of the session must run first.
"""

import os
import re
import subprocess

from harness import common, wayland, x11
from harness.app import App
from harness.checks import settled
from harness.remote_keyboard import RemoteKeyboard
from harness.screencast import ScreenCast, changed_box
from harness.sound import SoundServer

# A player's screen; the program is placed on the one monitor mutter makes here.
MONITOR = (1280, 800)


def gnome_button_layout():
    """GNOME's title-bar button layout as its settings schema has it by default."""
    from gi.repository import Gio  # pylint: disable=import-outside-toplevel
    schema = Gio.SettingsSchemaSource.get_default().lookup("org.gnome.desktop.wm.preferences", True)
    if schema is None:
        raise AssertionError("GNOME's window manager settings schema is not installed")
    return schema.get_key("button-layout").get_default_value().get_string()


def hand_gnome_settings_to_x11(session, display):
    """Does for the X11 programs on display what GNOME's settings daemon does in a GNOME session:
    hands them GNOME's button layout through XSETTINGS, which mutter's frames client (mutter 44
    and later) draws its title-bar buttons by."""
    config = os.path.join(session.runtime_dir, f"xsettingsd{display.replace(':', '-')}.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(f'Gtk/DecorationLayout "{gnome_button_layout()}"\n')
    log = config + ".log"
    with open(log, "wb") as stderr:
        proc = session._spawn(["xsettingsd", "-c", config],  # pylint: disable=protected-access
                              env=dict(session.env, DISPLAY=display), stderr=stderr)

    def owned():
        if proc.poll() is not None:
            raise AssertionError(f"xsettingsd ended with status {proc.returncode}")
        with open(log, encoding="utf-8", errors="replace") as f:
            return "Took ownership of selection" in f.read()
    common.wait_until(owned, "the settings to be handed to X11 programs")


class ManagedX11Session(x11.WmSession):
    """Xvfb with the buses, a sound server, and a window manager started by COMMAND."""

    COMMAND = None
    NAME = None
    MANAGER_AT_START = True

    def __init__(self):
        self.sound = None
        super().__init__(self.NAME)

    def _start(self):
        x11.Session._start(self)  # pylint: disable=protected-access
        # Settings and caches of the desktop's programs stay in this session.
        self.env.update(HOME=self.runtime_dir, XDG_CONFIG_HOME=os.path.join(self.runtime_dir, "config"),
                        XDG_CACHE_HOME=os.path.join(self.runtime_dir, "cache"), GSETTINGS_BACKEND="memory")
        self.sound = SoundServer(self)
        self._before_manager()
        if self.MANAGER_AT_START:
            self.start_manager()

    def start_manager(self):
        stderr_path = os.path.join(self.runtime_dir, f"{self.wm}.stderr")
        with open(stderr_path, "wb") as stderr:
            self.wm_proc = self._spawn(self.COMMAND, stderr=stderr)
        self.wm_stderr = stderr_path
        common.wait_until(self._wm_ready, f"{self.wm} to manage the screen", timeout=60,
                          describe=self.describe_wm)

    def _before_manager(self):
        pass

    def launch_unwatched(self, stderr=subprocess.DEVNULL, **extra_env):
        """Starts tapspire-blitz without waiting on the accessibility bus; returns its mapped
        window. For a session whose buses this process is not connected to."""
        proc = self._spawn([common.BINARY], stderr=stderr, env=dict(self.env, **extra_env))
        found = common.wait_until(lambda: self.xdotool("search", "--all", "--onlyvisible", "--pid", str(proc.pid),
                                                    "--name", f"^{common.CAPTION}$", check=False).split(),
                                  "the main window to be mapped")
        return found[0]

    def frame_geometry(self, window):
        """A window's rectangle with the frame the window manager drew around it."""
        x, y, width, height = self.geometry_of(window)
        extents = x11.xprop_value(self.env, "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents and "," in extents else (0, 0, 0, 0)
        return x - left, y - top, width + left + right, height + top + bottom

    def describe_wm(self):
        with open(self.wm_stderr, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]


class MutterX11Session(ManagedX11Session):
    NAME = "mutter"
    COMMAND = ["mutter", "--x11", "--replace", "--sm-disable"]

    def _before_manager(self):
        hand_gnome_settings_to_x11(self, self.display)


class MutterApp(App):
    """The program under mutter's Wayland compositor, as an X11 window on its Xwayland or as a
    Wayland window; typed at through mutter's remote keyboard either way."""

    def _attach(self):
        self._find_program_on_the_bus()
        if self.platform() == "xcb":
            self.window = common.wait_until(self._single_visible_window, "the main window to be mapped",
                                            describe=self.stderr)
        common.wait_until(self.has_keyboard, "the main window to have the keyboard", describe=self.stderr)

    def platform(self):
        """The Qt platform the program runs on, from the plugin it loaded."""
        with open(f"/proc/{self.pid}/maps", encoding="utf-8", errors="replace") as f:
            maps = f.read()
        if "libqxcb.so" in maps:
            return "xcb"
        if "libqwayland" in maps:
            return "wayland"
        return None

    def visible_windows(self):
        if self.window is None and self.platform() != "xcb":
            return []
        return super().visible_windows()

    def has_keyboard(self):
        if self.window is not None:
            return super().has_keyboard()
        return wayland.WaylandApp.has_keyboard(self)

    def key(self, *keys):
        for name in keys:
            self.session.keyboard.press(name)

    def send(self, text):
        self.session.keyboard.type_text(text)

    def menu(self, item_key):
        """Opens the game menu with one Alt+G and, once a player would see it, picks an item."""
        self.key("alt+g")
        common.wait_until(lambda: wayland.WaylandApp.menu_showing(self), "the game menu to open on one Alt+G",
                          describe=self.stderr)
        self.key(item_key)

    def screenshot(self, name):
        return self.session.screencast.shot(os.path.join(common.OUT_DIR, name))

    def grab(self, x, y, width, height):
        full_width, _, data = self.session.screencast.pixels()
        rows = []
        for row in range(y, y + height):
            start = (row * full_width + x) * 3
            line = data[start:start + width * 3]
            rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
        return rows

    def frame_rect(self):
        """The main window with its frame on the monitor, once it has stopped moving."""
        if self.window is not None:
            return settled(self.frame_geometry, "the main window to settle")
        return self.session.frame_on_screen()


class MutterWaylandSession(x11.Session):
    """mutter as a headless Wayland compositor on one virtual monitor, in a GNOME session's
    environment: its own buses, a sound server, and Xwayland unless NO_X11."""

    PLATFORM = None
    APP = MutterApp
    NO_X11 = False
    SCALE = 1

    def _start(self):
        self.env.update(HOME=self.runtime_dir, XDG_CONFIG_HOME=os.path.join(self.runtime_dir, "config"),
                        XDG_CACHE_HOME=os.path.join(self.runtime_dir, "cache"), GSETTINGS_BACKEND="memory",
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_DESKTOP="gnome")
        self._start_buses()
        self.sound = SoundServer(self)
        name = "tapspire-mutter"
        width, height = MONITOR
        command = ["mutter", "--wayland", "--headless", "--virtual-monitor", f"{width * self.SCALE}x{height * self.SCALE}",
                   f"--wayland-display={name}", "--sm-disable"]
        if self.NO_X11:
            command.append("--no-x11")
        else:
            # The folder of X11 sockets, which the system makes at boot (systemd-tmpfiles' x11.conf)
            # and mutter will not start Xwayland without; a fresh /tmp has none until some X server
            # has run.
            x11_sockets = "/tmp/.X11-unix"
            if not os.path.isdir(x11_sockets):
                os.makedirs(x11_sockets, exist_ok=True)
                os.chmod(x11_sockets, 0o1777)
        self.mutter_stderr = os.path.join(self.runtime_dir, "mutter.stderr")
        with open(self.mutter_stderr, "wb") as stderr:
            self.compositor = self._spawn(command, stderr=stderr)
        common.wait_until(lambda: self._alive() and os.path.exists(os.path.join(self.runtime_dir, name)),
                          "mutter's Wayland socket", timeout=60, describe=self.describe)
        self.env["WAYLAND_DISPLAY"] = name
        if not self.NO_X11:
            display, auth = common.wait_until(self._xwayland, "mutter's Xwayland", timeout=60, describe=self.describe)
            self.env.update(DISPLAY=display, XAUTHORITY=auth)
            self.display = display
            hand_gnome_settings_to_x11(self, display)
        self.keyboard = common.wait_until(self._remote_keyboard, "mutter's remote-desktop API", describe=self.describe)
        if self.SCALE != 1:
            self._apply_scale()
        self.screencast = ScreenCast(self.keyboard, self._connector(), self.env,
                                     (width * self.SCALE, height * self.SCALE))
        self.keyboard.start()
        self.screencast.wait_ready()
        self.background = self._steady_picture()

    def _steady_picture(self):
        """The monitor once two frames in a row are the same: mutter draws its background
        after the screen cast has started."""
        state = {"last": None}

        def steady():
            picture = self.screencast.pixels()
            same = picture == state["last"] and len(set(picture[2][:3 * 64])) > 1
            state["last"] = picture
            return picture if same else None
        return common.wait_until(steady, "the background to be drawn")

    def _alive(self):
        if self.compositor.poll() is not None:
            raise AssertionError(f"mutter ended with status {self.compositor.returncode}:\n{self.describe()}")
        return True

    def describe(self):
        with open(self.mutter_stderr, encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]

    def _xwayland(self):
        self._alive()
        done = subprocess.run(["pgrep", "-a", "-P", str(self.compositor.pid), "Xwayland"], capture_output=True,
                              text=True, check=False)
        match = re.search(r"Xwayland (:\d+) .*-auth (\S+)", done.stdout)
        if not match:
            return None
        display, auth = match.groups()
        # Xwayland answers once it has told mutter it is ready.
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                               check=False, env=dict(self.env, DISPLAY=display, XAUTHORITY=auth), timeout=10)
        return (display, auth) if "window id" in probe.stdout else None

    def _remote_keyboard(self):
        self._alive()
        try:
            return RemoteKeyboard(self.env["DBUS_SESSION_BUS_ADDRESS"])
        except Exception:  # mutter has not put its API on the bus yet
            return None

    def _display_state(self):
        return self.keyboard.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                  "org.gnome.Mutter.DisplayConfig", "GetCurrentState")

    def _apply_scale(self):
        """Scales the monitor as a player with a high-density screen has it."""
        serial, monitors, _, _ = self._display_state()
        connector = monitors[0][0][0]
        mode = next(m for m in monitors[0][1] if m[6].get("is-current"))
        if float(self.SCALE) not in mode[5]:
            raise AssertionError(f"mutter offers no scale {self.SCALE} for {mode[0]}: {mode[5]}")
        self.keyboard.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                           "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
                           ("(uua(iiduba(ssa{sv}))a{sv})",
                            (serial, 1, [(0, 0, float(self.SCALE), 0, True, [(connector, mode[0], {})])], {})))
        common.wait_until(lambda: self._display_state()[2][0][2] == float(self.SCALE), "the monitor's scale")

    def _connector(self):
        state = self.keyboard.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                   "org.gnome.Mutter.DisplayConfig", "GetCurrentState")
        return state[1][0][0][0]

    def launch_env(self):
        """As a GNOME session starts the game: the toolkit chooses its platform."""
        env = {k: v for k, v in self.env.items() if k != "QT_QPA_PLATFORM"}
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return env

    def frame_on_screen(self, since=None, ignore=None):
        """What changed on the monitor since the picture since (the bare background unless
        given), once it has stopped changing."""
        return settled(lambda: changed_box(since or self.background, self.screencast.pixels(), ignore),
                       "a window drawn on the monitor")


class MutterWaylandNoX11Session(MutterWaylandSession):
    NO_X11 = True


class MutterWaylandDoubleScaleSession(MutterWaylandSession):
    """A GNOME session on a high-density monitor: twice the pixels, scaled by 2."""

    SCALE = 2

    def _start(self):
        super()._start()
        if self.display:
            # What GNOME's settings daemon tells X11 programs on a monitor scaled by 2.
            subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                            "Xft.dpi:\t192\n"], env=self.env, check=True, timeout=common.DEFAULT_WAIT)
