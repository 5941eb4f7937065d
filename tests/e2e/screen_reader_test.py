"""What a screen reader hears from tapspire-blitz, read off the accessibility bus.

Orca speaks an object that takes the keyboard focus (its name, and its role unless that is a
filler) and a notification that shows up; it drops name changes of objects that lack the focus
and of labels. So each judged entry must arrive as one focus event whose name is the feedback
followed by the next prompt. The last entry's feedback is part of the result message: a reader
announces a message with its title and then the texts it holds, read from the top, and the
feedback is the first of them.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import a11y, common, runner  # noqa: E402
from harness.common import FEEDBACK, MISS_TEXT, PROMPTS, SCORE  # noqa: E402

FOCUSED = "object:state-changed:focused"
SHOWING = "object:state-changed:showing"
ANNOUNCED_POINTS = re.compile(r"Get (\d+)Pts\.(?: (.*))?")
LAST_ENTRY = re.compile(r"Last entry: (Get \d+Pts\.|Miss!)")


def gains_focus(event):
    # Orca's Qt script takes a focus only from an object that reports itself focused and focusable.
    return event.type == FOCUSED and event.detail1 == 1 and event.focused and event.focusable


def focus_moved(event):
    return event.type == FOCUSED and event.detail1 == 1


def focus_named(name):
    return lambda event: gains_focus(event) and event.name == name


class ScreenReaderHears(runner.SessionTestCase):
    def setUp(self):
        self.app = self.session.launch()
        self.addCleanup(self.app.stop)
        self.heard = a11y.EventListener(self.app, FOCUSED, SHOWING)
        self.addCleanup(self.heard.close)

    def start_game(self):
        self.app.menu_at_pace("s")
        self.app.wait_texts({common.PROMPT: PROMPTS[0], common.TYPED: "", SCORE: "SCORE:0"})

    def announcements(self, since):
        self.heard.pump()
        return [event.name for event in self.heard.events[since:] if gains_focus(event)]

    def test_start_a_right_entry_and_two_wrong_ones_in_a_row_are_each_announced(self):
        app, heard = self.app, self.heard
        app.wait_idle(0)
        since = len(heard.events)

        self.start_game()
        heard.wait_for(focus_named(PROMPTS[0]), "the first prompt announced", since)

        app.send("apple")
        app.wait_text(common.TYPED, "APPLE")
        app.key("Return")
        _, right = heard.wait_for(lambda ev: gains_focus(ev) and ev.name.startswith("Get "),
                                  "the points announced")
        points = ANNOUNCED_POINTS.fullmatch(right.name)
        self.assertIsNotNone(points, right.name)
        self.assertEqual(points.group(2), PROMPTS[1])
        app.wait_texts({FEEDBACK: f"Get {points.group(1)}Pts.", SCORE: f"SCORE:{points.group(1)}"})

        # The same feedback twice, the second while the first is still on the screen: the label
        # does not change, yet the reader must hear it again.
        app.key("Return")
        heard.wait_for(focus_named(f"{MISS_TEXT} {PROMPTS[2]}"), "the first miss announced")
        app.key("Return")
        heard.wait_for(focus_named(f"{MISS_TEXT} {PROMPTS[3]}"), "the second miss announced")

        self.assertEqual(self.announcements(since)[-4:],
                         [PROMPTS[0], right.name, f"{MISS_TEXT} {PROMPTS[2]}", f"{MISS_TEXT} {PROMPTS[3]}"])

    def test_every_entry_to_the_last_is_announced_and_the_last_ahead_of_the_result(self):
        app, heard, pyatspi = self.app, self.heard, self.session.pyatspi
        self.start_game()
        since = len(heard.events)
        for index in range(len(PROMPTS) - 1):
            app.wait_text(common.PROMPT, PROMPTS[index])
            app.key("Return")
            heard.wait_for(focus_named(f"{MISS_TEXT} {PROMPTS[index + 1]}"), f"miss {index + 1} announced", since)
        self.assertEqual(self.announcements(since),
                         [f"{MISS_TEXT} {prompt}" for prompt in PROMPTS[1:]])

        app.send(PROMPTS[-1].lower())
        app.wait_text(common.TYPED, PROMPTS[-1])
        last = len(heard.events)
        app.key("Return")
        top, dialog, _ = app.wait_result_dialog()
        result_focus, _ = heard.wait_for(lambda ev: gains_focus(ev) and ev.role == pyatspi.ROLE_PUSH_BUTTON,
                                         "the result message's button focused", last)
        texts = self.texts_from_the_top(top)
        self.assertEqual(len(texts), 2, texts)
        last_entry = LAST_ENTRY.fullmatch(texts[0])
        self.assertIsNotNone(last_entry, texts)
        self.assertEqual(last_entry.group(1), app.text(FEEDBACK))
        self.assertEqual(texts[1], dialog.name)
        self.assertFalse([event for event in heard.events[last:result_focus]
                          if gains_focus(event) or (event.type == SHOWING and event.role == pyatspi.ROLE_NOTIFICATION)],
                         "nothing else may be announced between the last Enter and the result message")
        app.dismiss_result(int(common.RESULT_TEXT.fullmatch(dialog.name).group(1)))

    def texts_from_the_top(self, top):
        """The shown texts in a message as a reader announcing it reads them: from the top, then
        from the left, and where two share a place in the order of the tree."""
        pyatspi = self.session.pyatspi
        found = []
        for order, node in enumerate(self.app.walk(top)):
            if node is top or node.getRole() not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
                continue
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            found.append((extents.y, extents.x, order, node.name))
        return [name for *_, name in sorted(found)]

    def test_after_a_game_the_idle_title_is_heard_once_as_the_focus_comes_back_and_never_announced(self):
        app, heard, pyatspi = self.app, self.heard, self.session.pyatspi
        self.start_game()
        app.finish_with_misses()
        since = len(heard.events)
        app.dismiss_result(0)
        # The next Start is the sentinel: what the window said by itself came before the player
        # opened the menu for it.
        self.start_game()
        heard.wait_for(focus_named(PROMPTS[0]), "the next game's first prompt announced", since)
        menu, _ = heard.wait_for(lambda ev: focus_moved(ev) and ev.role == pyatspi.ROLE_MENU_ITEM,
                                 "the menu opened for the next game", since)
        # Every move of the focus counts, even one already gone by the time it is read.
        self.assertEqual([event.name for event in heard.events[since:menu] if focus_moved(event)],
                         [common.IDLE_PROMPT],
                         "the window, back from the result message, says where its focus is: the title, once")

    def test_window_has_a_window_role_and_the_menu_english_descriptions(self):
        app, pyatspi = self.app, self.session.pyatspi
        self.assertEqual(app.accessible.getChildAtIndex(0).getRole(), pyatspi.ROLE_FRAME)
        app.menu_at_pace()

        def menu_items():
            found = {}
            for node in app.walk(app.accessible):
                if node.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_POPUP_MENU):
                    found[node.name] = node.description
            return found if len(found) == 4 else None
        items = common.wait_until(menu_items, "the open game menu")
        app.key("Escape", "Escape")
        self.assertEqual(items, {"ｹﾞｰﾑ(G)": "Game", "": "Game", "ｽﾀｰﾄ(S)": "Start", "終了(X)": "Exit"})


if __name__ == "__main__":
    runner.main()
