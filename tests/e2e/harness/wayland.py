"""A headless sway session and the program running natively on it, typed at through a keyboard
plugged into sway's seat for the whole session."""

import json
import os
import re
import subprocess

from harness import common
from harness.app import App
from harness.common import CAPTION, DEFAULT_WAIT, wait_until
from harness.sound import SoundServer
from harness.x11 import Session


class WaylandApp(App):
    """tapspire-blitz running natively on a Wayland compositor, typed at through the session's keyboard."""

    _TYPED = {"Return": "\n", "space": " ", "BackSpace": "\b"}

    def _attach(self):
        self._find_program_on_the_bus()
        wait_until(self.has_keyboard, "the main window to take the keyboard", describe=self.stderr)

    def has_keyboard(self):
        """Whether the main window is the active one, as the program tells AT-SPI."""
        self.accessible.clear_cache()
        for i in range(self.accessible.childCount):
            top = self.accessible.getChildAtIndex(i)
            if (top is not None and top.name == CAPTION
                    and top.getRole() not in (self.session.pyatspi.ROLE_DIALOG, self.session.pyatspi.ROLE_ALERT)):
                return top.getState().contains(self.session.pyatspi.STATE_ACTIVE)
        return False

    def menu_showing(self):
        for node in self.walk(self.accessible):
            if node.getRole() == self.session.pyatspi.ROLE_MENU_ITEM and node.name.startswith("ｽﾀｰﾄ"):
                node.clear_cache()
                return node.getState().contains(self.session.pyatspi.STATE_SHOWING)
        return False

    def menu(self, item_key):
        """Opens the game menu with Alt+G and, once a player would see it, picks an item."""
        self.key("alt+g")
        wait_until(self.menu_showing, "the game menu to open")
        self.key(item_key)

    def visible_windows(self):
        return self.session.windows_of(self.pid)

    def key(self, *keys):
        for name in keys:
            if len(name) == 1 or name in self._TYPED:
                self.session.type_text(self._TYPED.get(name, name))
            else:
                self.session.press_combination(name)

    def send(self, text):
        self.session.type_text(text)

    def screenshot(self, name):
        path = os.path.join(common.OUT_DIR, name)

        def drawn():
            # The headless output draws a newly mapped window with its next frame; until then
            # the shot is the bare background.
            subprocess.run(["grim", path], check=True, timeout=60, env=self.session.env)
            spread = subprocess.run(["convert", path, "-format", "%[fx:standard_deviation]", "info:"],
                                    check=True, timeout=60, capture_output=True, text=True)
            return float(spread.stdout) > 0

        wait_until(drawn, f"the compositor to draw the window for {name}")
        return path


class WaylandSession(Session):
    """A headless sway with its own session and accessibility buses, and a keyboard of its own.

    sway refuses to run as root; main(unprivileged=True) runs the script as another user."""

    PLATFORM = "wayland"
    APP = WaylandApp

    def _start(self):
        self.env["HOME"] = self.runtime_dir
        self._start_buses()
        config = os.path.join(self.runtime_dir, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write("output HEADLESS-1 resolution 1024x768\n")
        self.env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        stderr_path = os.path.join(self.runtime_dir, "sway.stderr")
        with open(stderr_path, "wb") as stderr:
            self.compositor = self._spawn(["sway", "-c", config], stderr=stderr)

        def sockets():
            if self.compositor.poll() is not None:
                with open(stderr_path, encoding="utf-8", errors="replace") as f:
                    raise AssertionError(f"sway ended with status {self.compositor.returncode}:\n{f.read()}")
            names = os.listdir(self.runtime_dir)
            display = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], ipc[0]) if display and ipc else None
        display, ipc = wait_until(sockets, "sway's sockets")
        self.env["WAYLAND_DISPLAY"] = display
        self.env["SWAYSOCK"] = os.path.join(self.runtime_dir, ipc)
        # A keyboard plugged in for the whole session, as a player's is: the seat has one from the
        # start, so the program gets keyboard focus, and never loses it. (A typing tool that plugs in
        # a keyboard per command leaves sway's seat with none after each, and sway then tells the
        # program there is no keymap at all.)
        self.keyboard = self._spawn([common.KEYBOARD_HELPER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=None, text=True, bufsize=1)
        said = self.keyboard.stdout.readline().strip()
        if said != "ready":
            raise AssertionError(f"the session's keyboard did not start: {said!r}")
        # A desktop's sound server, where the sound theme's player is heard whichever of its back
        # ends are installed.
        self.sound = SoundServer(self)

    _KEY_NAMES = {"\n": "Return", "\b": "BackSpace"}
    _MODIFIERS = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "logo": "Super_L"}

    def _type(self, commands):
        """Sends commands to the session's keyboard and returns once the compositor has taken
        every key of them."""
        for command in commands:
            self.keyboard.stdin.write(command + "\n")
        self.keyboard.stdin.flush()
        for command in commands:
            answer = self.keyboard.stdout.readline().strip()
            if answer != "done":
                raise AssertionError(f"the keyboard could not type {command!r}: {answer or 'it ended'}")

    def type_text(self, text):
        """Types text in one go, in order."""
        commands, run = [], ""
        for ch in text:
            if ch in self._KEY_NAMES:
                commands += ([f"text {run}"] if run else []) + [f"tap {self._KEY_NAMES[ch]}"]
                run = ""
            else:
                run += ch
        commands += [f"text {run}"] if run else []
        self._type(commands)

    def press_combination(self, name):
        """Presses a key by its name, with modifiers joined by '+' ("alt+g", "Escape", "alt")."""
        *modifiers, key = name.split("+")
        if key in self._MODIFIERS:
            modifiers, key = modifiers + [key], None
        held = [self._MODIFIERS[m] for m in modifiers]
        self._type([f"press {m}" for m in held] + ([f"tap {key}"] if key is not None else [])
                   + [f"release {m}" for m in reversed(held)])

    def windows_of(self, pid):
        """Titles of the program's mapped windows, as sway has them."""
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True,
                                         text=True, check=True, timeout=DEFAULT_WAIT).stdout)
        found, stack = [], [tree]
        while stack:
            node = stack.pop()
            if node.get("pid") == pid and node.get("visible"):
                found.append(node.get("name"))
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found
