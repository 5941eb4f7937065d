"""X11 sessions: a private Xvfb with its buses, bare or with a real window manager."""

import atexit
import contextlib
import os
import re
import shutil
import subprocess
import tempfile

from harness import a11y, common
from harness.app import App
from harness.common import DEFAULT_WAIT, end_group, read_line_from, wait_until


class Session:
    """A private X server, session bus and accessibility bus for one test script."""

    PLATFORM = "xcb"
    APP = App

    def __init__(self):
        self.procs = []
        self.apps = []
        self.runtime_dir = tempfile.mkdtemp(prefix="tapspire-e2e-")
        os.chmod(self.runtime_dir, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "AT_SPI_BUS_ADDRESS", "XAUTHORITY", "QT_QPA_PLATFORM",
                                 "QT_LOGGING_RULES")}
        self.env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.display = None
        self.pyatspi = None
        atexit.register(self.close)
        common.SESSIONS.append(self)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _spawn(self, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        kwargs.setdefault("env", self.env)
        proc = subprocess.Popen(args, start_new_session=True, **kwargs)
        self.procs.append(proc)
        return proc

    def _start(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "1024x768x24"], pass_fds=(write_end,))
        os.close(write_end)
        number = read_line_from(read_end)
        if not number.isdigit():
            raise RuntimeError("Xvfb did not report a display number")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        self._start_buses()

    def _start_buses(self):
        a11y.start_buses(self)

    def root_property(self, name):
        return xprop_value(self.env, "-root", name)

    def active_window(self):
        """The window the window manager says is active, as a decimal id string, or None."""
        value = self.root_property("_NET_ACTIVE_WINDOW")
        if not value or "#" not in value:
            return None
        # xfwm4 writes a second, empty entry after the window.
        number = int(value.split("#")[-1].split(",")[0], 16)
        return str(number) if number else None

    def xprop(self, *args):
        """The value part of one xprop property line on this session's display, or None."""
        return xprop_value(self.env, *args)

    def geometry_of(self, window):
        """Screen rectangle (x, y, width, height) of a window's inside, as the X server has it."""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env,
                             capture_output=True, text=True, check=True, timeout=DEFAULT_WAIT).stdout
        fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)",
                                 out, re.MULTILINE))
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=300, check=False)
        if check and done.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args[:6])} failed: {done.stderr.strip()}")
        return done.stdout.strip()

    def alt_tab(self):
        """Alt+Tab as a person types it. The window manager takes the keyboard when Tab goes down
        under Alt and switches when Alt comes up; sent all at once, a busy manager can miss the
        release and keep its switcher open."""
        self.xdotool("keydown", "alt", "sleep", "0.05", "key", "Tab", "sleep", "0.05", "keyup", "alt")

    def launch_env(self):
        """The environment tapspire-blitz is started in: no logging rules, as a player starts it.
        A test that reads the program's log asks for it (guard.KEY_LOG)."""
        return dict(self.env, QT_QPA_PLATFORM=self.PLATFORM, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def launch(self, **extra_env):
        """Starts tapspire-blitz and waits until its window can be driven and read."""
        env = self.launch_env()
        env.update(extra_env)
        stderr_path = os.path.join(self.runtime_dir, f"app-{len(self.apps)}.stderr")
        with open(stderr_path, "wb") as stderr:
            proc = subprocess.Popen([common.BINARY], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=stderr,
                                    start_new_session=True)
        app = self.APP(self, proc, stderr_path)
        app.env = env
        self.apps.append(app)
        try:
            app._attach()  # pylint: disable=protected-access
        except BaseException:
            app.stop()
            raise
        return app

    @contextlib.contextmanager
    def server_held(self):
        """Holds the X server for a helper that presses keys: while the block runs, what the
        programs ask of the server waits, and keys pressed through the yielded function go where
        the server sends keys until it has seen those requests. Nothing else in the block may
        ask the server anything."""
        proc = self._spawn([common.HOLD_HELPER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

        def ask(command, answer):
            proc.stdin.write(f"{command}\n".encode())
            proc.stdin.flush()
            got = proc.stdout.readline().decode().strip()
            if got != answer:
                raise RuntimeError(f"the server holder answered {got!r} to {command!r}")

        ask("hold", "held")
        try:
            yield lambda *keysyms: ask(" ".join(("press",) + keysyms), "pressed")
        finally:
            # Ending the helper releases the server even if it no longer answers.
            proc.stdin.close()
            end_group(proc)

    def watch_bell(self):
        """Starts listening for the X server's bell; returns a function counting the bells so far."""
        proc = self._spawn([common.BELL_HELPER], stdout=subprocess.PIPE)
        ready = proc.stdout.readline()
        if ready.strip() != b"ready":
            raise RuntimeError(f"the bell watcher did not start: {ready!r}")
        os.set_blocking(proc.stdout.fileno(), False)
        seen = []

        def bells():
            chunk = proc.stdout.read()
            if chunk:
                seen.extend(line for line in chunk.decode().splitlines() if line.startswith("bell"))
            return len(seen)
        return bells

    def close(self):
        for app in self.apps:
            app.stop()
        self.apps = []
        for proc in reversed(self.procs):
            end_group(proc)
        self.procs = []
        if os.path.isdir(self.runtime_dir):
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
        if self in common.SESSIONS:
            common.SESSIONS.remove(self)


# Each window manager as a desktop session would start it, minus what needs a session manager or
# a GPU: the tests' X server has neither.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "metacity": ["metacity", "--replace", "--compositor=none", "--sm-disable"],
    "xfwm4": ["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"],
}


class WmSession(Session):
    """A Session with a real window manager managing its X server."""

    def __init__(self, wm):
        self.wm = wm
        self.wm_proc = None
        super().__init__()

    def _start(self):
        super()._start()
        stderr_path = os.path.join(self.runtime_dir, f"{self.wm}.stderr")
        with open(stderr_path, "wb") as stderr:
            self.wm_proc = self._spawn(WINDOW_MANAGERS[self.wm], stderr=stderr)

        def describe():
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()[-2000:]
        wait_until(self._wm_ready, f"{self.wm} to manage the screen", describe=describe)

    def _wm_ready(self):
        if self.wm_proc.poll() is not None:
            raise AssertionError(f"{self.wm} ended with status {self.wm_proc.returncode}")
        return self.wm_name() is not None

    def wm_name(self):
        """The _NET_WM_NAME the running window manager announces, or None before it has."""
        check = self.root_property("_NET_SUPPORTING_WM_CHECK")
        if not check:
            return None
        name = xprop_value(self.env, "-id", check.split()[-1], "_NET_WM_NAME")
        return name.strip('"') if name else None

    def work_area(self):
        """The rectangle (x, y, width, height) the window manager leaves to windows on the first
        desktop, or None before it has said."""
        value = self.root_property("_NET_WORKAREA")
        return tuple(int(v) for v in value.split(",")[:4]) if value else None

    def start_panel(self, edge, thickness):
        """A dock panel along an edge of the screen that reserves a strip of that thickness."""
        proc = self._spawn([common.PANEL_HELPER, edge, str(thickness)], stdout=subprocess.PIPE)
        ready = proc.stdout.readline()
        if ready.strip() != b"ready":
            raise RuntimeError(f"the panel did not start: {ready!r}")
        return proc

    def start_xterm(self):
        """Another application's window on the same screen, mapped and focused by the window manager."""
        proc = self._spawn(["xterm", "-geometry", "60x10+20+20", "-title", "other-window"])
        window = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--pid", str(proc.pid),
                                                 check=False).split()[:1], "xterm to be mapped")
        return proc, window[0]


def xprop_value(env, *args):
    """The value part of one xprop property line, or None when the property is not set."""
    done = subprocess.run(["xprop", *args], env=env, capture_output=True, text=True,
                          timeout=DEFAULT_WAIT, check=False)
    if done.returncode != 0:
        return None
    match = re.match(r"[^(:]*(?:\([^)]*\))?(?: =|:)\s+(.*)", done.stdout.strip(), re.DOTALL)
    return match.group(1).strip() if match else None


