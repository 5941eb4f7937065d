"""The screen of a headless mutter, read through its screen-cast API and PipeWire."""

import os
import re
import subprocess
import tempfile

from harness import common

class ScreenCast:
    """Screenshots of mutter's monitor through its screen-cast API and PipeWire."""

    def __init__(self, keyboard, connector, env, size):
        from gi.repository import Gio  # pylint: disable=import-outside-toplevel
        self.keyboard = keyboard
        self.env = env
        self.size = size
        self.nodes = []
        path = keyboard.call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                             "org.gnome.Mutter.ScreenCast", "CreateSession",
                             ("(a{sv})", ({"remote-desktop-session-id": keyboard._glib.Variant("s", keyboard.session_id)},)))[0]
        self.stream = keyboard.call("org.gnome.Mutter.ScreenCast", path, "org.gnome.Mutter.ScreenCast.Session",
                                    "RecordMonitor", ("(sa{sv})", (connector, {})))[0]
        keyboard.bus.signal_subscribe(None, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                      self.stream, None, Gio.DBusSignalFlags.NONE, self._added)

    def _added(self, _bus, _sender, _path, _interface, _name, params):
        self.nodes.append(params.unpack()[0])

    def wait_ready(self):
        context = self.keyboard._glib.MainContext.default()

        def added():
            while context.iteration(False):
                pass
            return self.nodes
        common.wait_until(added, "the screen cast to start")

    def shot(self, path):
        """Writes the monitor as it is now to a PNG file."""
        subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.nodes[0]}", "num-buffers=1", "!",
                        "videoconvert", "!", "pngenc", "!", "filesink", f"location={path}"],
                       env=self.env, check=True, timeout=60, capture_output=True)
        return path

    def pixels(self):
        """The monitor's pixels as (width, height, bytes of RGB)."""
        done = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.nodes[0]}", "num-buffers=1",
                               "!", "videoconvert", "!", "video/x-raw,format=RGB", "!", "fdsink"],
                              env=self.env, check=True, timeout=60, capture_output=True)
        width, height = self.size
        data = done.stdout
        if len(data) < width * height * 3:
            raise AssertionError(f"short screen-cast frame: {len(data)} bytes")
        return width, height, data[:width * height * 3]


def changed_box(before, after, ignore=None):
    """Bounding box (x, y, width, height) of what differs between two frames, or None.

    mutter dithers its background anew on every redraw, so only differences beyond that
    noise count."""
    width, height, old = before
    _, _, new = after
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, data in (("before", old), ("after", new)):
            path = os.path.join(folder, f"{name}.rgb")
            with open(path, "wb") as f:
                f.write(data)
            paths.append(f"rgb:{path}")
        done = subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", *paths, "-compose",
                               "difference", "-composite", "-colorspace", "gray", "-threshold", "6%",
                               *(["-fill", "black", "-draw", "rectangle {} {} {} {}".format(
                                   ignore[0], ignore[1], ignore[0] + ignore[2] - 1, ignore[1] + ignore[3] - 1)]
                                 if ignore else []),
                               "-format", "%@", "info:"], capture_output=True, text=True, check=True, timeout=60)
    match = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", done.stdout.strip())
    if not match:
        return None
    w, h, x, y = (int(v) for v in match.groups())
    return (x, y, w, h) if w and h else None
