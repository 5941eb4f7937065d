"""Keys typed through mutter's remote-desktop D-Bus API, as from a keyboard plugged into it."""

import time

from harness import common

# Between two key events, as a fast typist's keyboard sends them.
KEY_EVENT_GAP = 0.02

_KEYSYMS = {
    "Return": 0xFF0D, "BackSpace": 0xFF08, "Escape": 0xFF1B, "Tab": 0xFF09, "space": 0x20,
    "alt": 0xFFE9, "ctrl": 0xFFE3, "shift": 0xFFE1, "super": 0xFFEB,
    "F10": 0xFFC7, "F4": 0xFFC1,
}


def keysym(name):
    if name in _KEYSYMS:
        return _KEYSYMS[name]
    if len(name) == 1 and name.isascii():
        return ord(name.lower())
    raise ValueError(f"no keysym known for {name!r}")


class RemoteKeyboard:
    """Keys typed through mutter's remote-desktop session, as from a keyboard plugged into it.

    The session lasts as long as this process's bus connection, which this class holds."""

    def __init__(self, bus_address):
        from gi.repository import Gio, GLib  # pylint: disable=import-outside-toplevel
        self._glib = GLib
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(bus_address, flags, None, None)
        self._gio = Gio
        self.path = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                              "org.gnome.Mutter.RemoteDesktop", "CreateSession")[0]
        self.session_id = self.call("org.gnome.Mutter.RemoteDesktop", self.path, "org.freedesktop.DBus.Properties",
                                    "Get", ("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")))[0]
        self.started = False
        self.woken = False

    def call(self, dest, path, interface, method, args=None):
        params = self._glib.Variant(*args) if args else None
        reply = self.bus.call_sync(dest, path, interface, method, params, None,
                                   self._gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else ()

    def start(self):
        self.call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
        self.started = True

    def _event(self, sym, pressed):
        self.call("org.gnome.Mutter.RemoteDesktop", self.path, "org.gnome.Mutter.RemoteDesktop.Session",
                  "NotifyKeyboardKeysym", ("(ub)", (sym, pressed)))
        time.sleep(KEY_EVENT_GAP)

    def wake(self):
        """The keyboard's first key, pressed once before any other: mutter hands this keyboard's
        keymap to the program it types at along with its first key, and that key is lost (mutter 43
        keeps its modifier state; under mutter 48 Alt+G arrived as a G alone). Shift types nothing
        in any program. Answers whether it was pressed now."""
        if self.woken:
            return False
        self.woken = True
        self._event(keysym("shift"), True)
        self._event(keysym("shift"), False)
        return True

    def down(self, name):
        self.wake()
        self._event(keysym(name), True)

    def up(self, name):
        self._event(keysym(name), False)

    def press(self, combination):
        """Presses a key by its name, with modifiers joined by '+' ("alt+g", "Return", "alt")."""
        names = combination.split("+")
        for name in names:
            self.down(name)
        for name in reversed(names):
            self.up(name)

    def type_text(self, text):
        for ch in text:
            self.press(common.keysyms_for(ch)[0])
