"""Shared machinery of the end-to-end tests of tapspire-blitz.

Each test script owns one private display server (Xvfb, or a headless sway), one D-Bus session bus
and one accessibility bus, starts the real program on them, drives it with key events and reads
the window back through AT-SPI, the way a screen reader sees it. Everything started here is ended
again, also when a test fails or the script is killed by a timeout.

common: names, texts and waits every module shares, and the prompts and guard as the program was
built with them; app: the program as AT-SPI shows it; x11: Xvfb sessions with or without a window
manager; a11y: the buses and accessibility events; orca: the Orca screen reader; wayland: a
headless sway; accounts: running as an unprivileged user; guard: the result message's guard
against hurried keys; runner: the command line and the unittest base class; sound: a desktop's
sound server; mutter: GNOME's window manager on X11 and as a headless Wayland compositor, typed at
through remote_keyboard and seen through screencast; kwin: KDE's.

The checks the test scripts share live here too, so that no script imports another: checks (a
window's centre, its frame's buttons and title, a settled reading), wm_checks (what holds under an
X11 window manager, in groups a script picks by what its manager does) and session_checks (what
holds in a GNOME or KDE session with its own sound server).
"""
