"""Shared machinery of the end-to-end tests of tapspire-blitz.

Each test script owns one private display server (Xvfb, or a headless sway), one D-Bus session bus
and one accessibility bus, starts the real program on them, drives it with key events and reads
the window back through AT-SPI, the way a screen reader sees it. Everything started here is ended
again, also when a test fails or the script is killed by a timeout.

common: names, texts and waits every module shares; app: the program as AT-SPI shows it;
x11: Xvfb sessions with or without a window manager; a11y: the buses and accessibility events;
orca: the Orca screen reader; wayland: a headless sway; accounts: running as an unprivileged
user; guard: the result message's guard against hurried keys; runner: the command line and the
unittest base class; sound: a desktop's sound server; mutter: GNOME's window manager on X11 and
as a headless Wayland compositor; kwin: KDE's.
"""
