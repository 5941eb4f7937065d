"""Checks that the desktops' tests share: where a window sits against a point, which buttons its
frame offers, whether its title is shown whole, and a reading that has settled."""

import time

from harness import common, x11

# How far off a centre a window may sit, in pixels: a frame of odd size is off by half of one.
CENTRING_TOLERANCE = 2
# A Wayland window's title bar is drawn by the toolkit; this much of its top is the bar.
TOOLKIT_TITLE_HEIGHT = 30
MINIMISE_OR_MAXIMISE = ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT")


def centre(rect):
    x, y, width, height = rect
    return x + width / 2, y + height / 2


def offset(rect, point):
    cx, cy = centre(rect)
    return cx - point[0], cy - point[1]


def off_centre(frame, point, scale=1):
    """How far (dx, dy) a frame's centre is from point when that is beyond the tolerance, which
    grows with a monitor's scale; None when the frame is centred on it."""
    dx, dy = offset(frame, point)
    return (dx, dy) if max(abs(dx), abs(dy)) > CENTRING_TOLERANCE * scale else None


def centring_fault(frame, point, what, scale=1):
    """Why a frame is not centred on point, in words naming what it was to be centred on; or None."""
    off = off_centre(frame, point, scale)
    return None if off is None else f"frame {frame} is off {what} by ({off[0]}, {off[1]})"


def result_message_fault(message_frame, game_frame, scale=1):
    """Why the result message is not centred over the game, or None: on every desktop it comes up
    with its centre on the game window's, frames included."""
    return centring_fault(message_frame, centre(game_frame), f"the centre of the game {game_frame}", scale)


def property_value(env, window, name):
    """A window's property as xprop prints it, or None when the window has none."""
    value = x11.xprop_value(env, *(["-root"] if window == "root" else ["-id", window]), name)
    return None if value in (None, "not found.") else value


def frame_buttons_fault(app, window):
    """Why a window's frame offers more than a close box, or None when it offers just that."""
    if window is None:
        return "a Wayland window: the toolkit draws its title bar with minimise and maximise boxes"
    actions = x11.xprop_value(app.session.env, "-id", window, "_NET_WM_ALLOWED_ACTIONS") or ""
    extra = [a for a in MINIMISE_OR_MAXIMISE if a in actions]
    if extra or "_NET_WM_ACTION_CLOSE" not in actions:
        return f"allowed actions {actions!r}"
    return None


def title_height(app, window):
    """Height of the title bar over a window: mutter's frame, or the toolkit's own bar."""
    if window is None:
        return TOOLKIT_TITLE_HEIGHT
    extents = x11.xprop_value(app.session.env, "-id", window, "_NET_FRAME_EXTENTS") or ""
    return int(extents.split(",")[2]) if "," in extents else 0


def drawn_title(app, frame, height):
    """Where the title is drawn in a frame's title bar, once it is drawn; None without a bar."""
    if not height:
        return None
    try:
        return common.wait_until(lambda: title_ink(app.grab, frame, height), "a title to be drawn", timeout=5)
    except AssertionError:
        return None


def title_fault(app, window, frame, whole):
    """Why the result message's title is not shown whole, or None. whole is where the game's
    own title bar, which carries the same caption, has its title."""
    if window is not None:
        env = app.session.env
        name = x11.xprop_value(env, "-id", window, "_NET_WM_NAME")
        visible = property_value(env, window, "_NET_WM_VISIBLE_NAME")
        if visible is not None and visible != name:
            return f"shown as {visible!r} instead of {name!r}"
    height = title_height(app, window)
    shown = drawn_title(app, frame, height)
    if shown is None or whole is None or abs((shown[1] - shown[0]) - (whole[1] - whole[0])) > 2:
        return f"title drawn over columns {shown}, the game's own over {whole}"
    return None


def settled(read, what, quiet=0.3, timeout=common.DEFAULT_WAIT):
    """What read() returns once it has returned the same for quiet seconds."""
    state = {"value": None, "since": time.monotonic()}

    def still():
        value = read()
        if value != state["value"]:
            state["value"], state["since"] = value, time.monotonic()
        return value if value is not None and time.monotonic() - state["since"] >= quiet else None
    return common.wait_until(still, what, timeout, describe=lambda: repr(state["value"]))


def title_ink(grab, frame, title_height, margin=48):
    """Columns (first, last) of the title text in a frame's title bar, relative to the frame,
    leaving out margin pixels at each side where the buttons are; None when the bar is empty.

    grab(x, y, width, height) returns rows of (red, green, blue) pixels of the screen."""
    x, y, width, _ = frame
    rows = grab(x, y, width, title_height)
    background = rows[title_height // 2][3]
    columns = [col for col in range(margin, width - margin)
               if any(sum(abs(a - b) for a, b in zip(row[col], background)) > 90
                      for row in rows[title_height // 5:title_height * 4 // 5])]
    return (columns[0], columns[-1]) if columns else None
