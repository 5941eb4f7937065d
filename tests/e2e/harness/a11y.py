"""The accessibility side of a session: its buses, and the events a screen reader listens to."""

import os
import subprocess

from harness.common import DEFAULT_WAIT, read_line_from, wait_until


class HeardEvent:
    """One accessibility event as a screen reader receives it, read when it arrived."""

    def __init__(self, event, pyatspi):
        self.type = event.type
        self.detail1 = event.detail1
        source = event.source
        try:
            # The role by what it is: its name differs between AT-SPI releases ("push button" and
            # later "button").
            self.role = source.getRole()
            self.name = source.name
            states = source.getState()
            self.focused = states.contains(pyatspi.STATE_FOCUSED)
            self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
            self.pid = source.get_process_id()
        except Exception:  # a source that is already gone tells nothing
            self.role = self.name = self.pid = None
            self.focused = self.focusable = False

    def __repr__(self):
        return f"<{self.type} {self.detail1} {self.role} {self.name!r}>"


class EventListener:
    """Records the accessibility events of one program that a screen reader listens to.

    Events are only delivered while the GLib main context is run, which the waits here do.
    """

    def __init__(self, app, *event_types):
        self.app = app
        self.pyatspi = app.session.pyatspi
        self.events = []
        self._types = event_types
        self.pyatspi.Registry.registerEventListener(self._heard, *event_types)

    def _heard(self, event):
        heard = HeardEvent(event, self.pyatspi)
        if heard.pid == self.app.pid:
            self.events.append(heard)

    def pump(self):
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def wait_for(self, matches, what, since=0, timeout=DEFAULT_WAIT):
        """Waits for an event after index since that matches; returns its index and the event."""
        def found():
            self.app.check_running()
            self.pump()
            for index in range(since, len(self.events)):
                if matches(self.events[index]):
                    return index, self.events[index]
            return None
        return wait_until(found, what, timeout, describe=lambda: repr(self.events[since:]))

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self._heard, *self._types)


def start_buses(session):
    """Starts a session bus and an accessibility bus for a session and imports pyatspi onto them."""
    read_end, write_end = os.pipe()
    session._spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                    f"--print-address={write_end}"], pass_fds=(write_end,))
    os.close(write_end)
    address = read_line_from(read_end)
    if not address:
        raise RuntimeError("dbus-daemon did not report an address")
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address

    session._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # pyatspi finds its buses through this process's environment when first imported.
    for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
        if key in session.env:
            os.environ[key] = session.env[key]
    wait_until(lambda: _a11y_bus_ready(session.env), "the accessibility bus")
    import pyatspi  # pylint: disable=import-outside-toplevel
    session.pyatspi = pyatspi


def _a11y_bus_ready(env):
    probe = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"],
        env=env, capture_output=True, text=True, timeout=DEFAULT_WAIT, check=False)
    return probe.returncode == 0
