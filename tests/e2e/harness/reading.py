"""What the program shows, read as a screen reader reads it: its four labels, its result message
and its menu, through the accessibility bus (AT-SPI)."""

import time

from harness.common import CREDIT_LINE, DEFAULT_WAIT, FEEDBACK, IDLE_PROMPT, PROMPT, SCORE, TYPED, wait_until


class AccessibleReading:
    """The reading half of a running program (harness.app.App): it needs the session's pyatspi,
    the program's pid, check_running() and stderr(), and finds the program on the bus itself."""

    def _find_program_on_the_bus(self):
        self.accessible = wait_until(self._find_accessible, "the program on the accessibility bus",
                                     describe=self.stderr)
        wait_until(self._find_labels, "the four labels on the accessibility bus")

    def _find_accessible(self):
        self.check_running()
        desktop = self.session.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            try:
                if child is not None and child.get_process_id() == self.pid:
                    return child
            except Exception:  # an application that is going away answers with errors
                continue
        return None

    def _find_labels(self):
        found = {}
        for node in self.walk(self.accessible):
            if (node.getRole() == self.session.pyatspi.ROLE_LABEL
                    and node.description in (PROMPT, TYPED, FEEDBACK, SCORE)):
                found[node.description] = node
        if len(found) == 4:
            self.labels = found
            return True
        return False

    @staticmethod
    def walk(node):
        stack = [node]
        while stack:
            current = stack.pop()
            if current is None:
                continue
            yield current
            stack.extend(current.getChildAtIndex(i) for i in reversed(range(current.childCount)))

    def text(self, which):
        label = self.labels[which]
        label.clear_cache()
        return label.name

    def showing(self, which):
        label = self.labels[which]
        label.clear_cache()
        return label.getState().contains(self.session.pyatspi.STATE_SHOWING)

    def texts(self):
        return {which: self.text(which) for which in (PROMPT, TYPED, FEEDBACK, SCORE)}

    def wait_text(self, which, expected, timeout=DEFAULT_WAIT):
        def matches():
            self.check_running()
            return self.text(which) == expected
        wait_until(matches, f"{which} to read {expected!r}", timeout, describe=self.texts)

    def wait_texts(self, expected, timeout=DEFAULT_WAIT):
        """Waits for labels to read the given texts; a value may also be a compiled pattern."""
        def matches():
            self.check_running()
            return all(self.text(k) == v if isinstance(v, str) else v.fullmatch(self.text(k))
                       for k, v in expected.items())
        wait_until(matches, f"labels {expected!r}", timeout, describe=self.texts)

    def wait_feedback_shown(self):
        wait_until(lambda: self.showing(FEEDBACK), "the feedback to show", describe=self.texts)

    def wait_idle(self, score=0):
        self.wait_texts({PROMPT: IDLE_PROMPT, TYPED: CREDIT_LINE, SCORE: f"SCORE:{score}"})

    def result_dialog(self):
        """The shown result message as (dialog, text label, buttons), or None."""
        from gi.repository import GLib  # pylint: disable=import-outside-toplevel
        self.accessible.clear_cache()
        for i in range(self.accessible.childCount):
            try:
                shown = self._result_dialog_in(self.accessible.getChildAtIndex(i))
            except GLib.GError as error:
                # A message that closes while it is read is gone from the tree by the next look.
                if "No such object path" not in str(error):
                    raise
                continue
            if shown is not None:
                return shown
        return None

    def _result_dialog_in(self, top):
        pyatspi = self.session.pyatspi
        if top is None or top.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
            return None
        if not top.getState().contains(pyatspi.STATE_SHOWING):
            return None
        text_label, buttons = None, []
        for node in self.walk(top):
            role = node.getRole()
            if role == pyatspi.ROLE_LABEL and node.name.startswith("Finish!"):
                text_label = node
            elif role == pyatspi.ROLE_PUSH_BUTTON:
                buttons.append(node)
        return (top, text_label, buttons) if text_label is not None else None

    def wait_result_dialog(self):
        def shown():
            self.check_running()
            return self.result_dialog()
        found = wait_until(shown, "the result message", describe=self.texts)
        self.result_seen_at = time.monotonic()
        return found

    def message_active(self):
        """Whether the shown result message is the active window, the one the keyboard goes to."""
        shown = self.result_dialog()
        if shown is None:
            return False
        shown[0].clear_cache()
        return shown[0].getState().contains(self.session.pyatspi.STATE_ACTIVE)

    def message_text_focused(self):
        """Whether the shown result message's text has the keyboard focus."""
        shown = self.result_dialog()
        if shown is None:
            return False
        text_label = shown[1]
        text_label.clear_cache()
        return text_label.getState().contains(self.session.pyatspi.STATE_FOCUSED)

    def wait_no_result_dialog(self):
        wait_until(lambda: self.check_running() or self.result_dialog() is None,
                   "the result message to close")

    def extents(self, which):
        """Screen rectangle (x, y, width, height) of a label."""
        box = self.labels[which].queryComponent().getExtents(self.session.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def menu_open(self):
        self.accessible.clear_cache()
        for node in self.walk(self.accessible):
            if node.getRole() == self.session.pyatspi.ROLE_POPUP_MENU:
                return node.getState().contains(self.session.pyatspi.STATE_SHOWING)
        return False
