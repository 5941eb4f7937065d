"""The order of tapspire-blitz's start-up, watched from inside by a preloaded probe
(startup_order_probe.cpp): the environment is written only while the program has one thread, the
X server is never held while the program waits, and the wait for the window manager's frame size
is ended by the server's report or its bound, never by sleeping and asking again."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import common, runner  # noqa: E402
from harness.common import wait_until  # noqa: E402
from harness.x11 import Session  # noqa: E402

PROBE = os.environ.get("TAPSPIRE_ORDER_PROBE")
FAKE_MANAGER = os.environ.get("TAPSPIRE_FAKE_MANAGER")


class StartupOrder(unittest.TestCase):
    def setUp(self):
        self.session = Session()
        self.addCleanup(self.session.close)
        self.log = os.path.join(self.session.runtime_dir, "order.log")

    def announce_manager(self, *args):
        """A window manager that is announced on the server but manages nothing."""
        proc = self.session._spawn([FAKE_MANAGER, *args], stdin=subprocess.PIPE,  # pylint: disable=protected-access
                                   stdout=subprocess.PIPE)
        self.assertEqual(proc.stdout.readline().strip(), b"ready")

    def start(self, **extra_env):
        """Starts the game with the probe; returns its standard error once its window is mapped."""
        env = dict(self.session.env, LD_PRELOAD=PROBE, TAPSPIRE_ORDER_LOG=self.log,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra_env)
        stderr_path = os.path.join(self.session.runtime_dir, "game.stderr")
        with open(stderr_path, "wb") as stderr:
            proc = subprocess.Popen([common.BINARY], env=env, stdin=subprocess.DEVNULL,  # pylint: disable=consider-using-with
                                    stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
        self.addCleanup(common.end_group, proc)

        def said():
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()

        def mapped():
            if proc.poll() is not None:
                raise AssertionError(f"tapspire-blitz ended with status {proc.returncode}:\n{said()}")
            return self.session.xdotool("search", "--all", "--onlyvisible", "--pid", str(proc.pid),
                                        "--name", f"^{common.CAPTION}$", check=False)
        wait_until(mapped, "the game's window to be mapped", describe=said)
        return said()

    def events(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="ascii") as f:
            return [line.split() for line in f.read().splitlines()]

    def test_platform_is_chosen_while_the_program_has_one_thread(self):
        # A GNOME session on Wayland with Xwayland: the game writes QT_QPA_PLATFORM to run on X11.
        self.start(WAYLAND_DISPLAY="wayland-tapspire-absent", XDG_CURRENT_DESKTOP="GNOME")
        writes = [event for event in self.events() if event[0] == "env"]
        self.assertIn("QT_QPA_PLATFORM", [event[1] for event in writes], "the probe saw no platform chosen")
        late = [f"{name} with {threads} threads" for _, name, threads in writes if int(threads) != 1]
        self.assertEqual(late, [], "the environment was written while another thread could read it")

    def test_launch_from_a_desktop_menu_writes_the_environment_while_the_program_has_one_thread(self):
        # The desktop file asks for startup notification, so a launcher sets DESKTOP_STARTUP_ID;
        # whoever takes it must unset it so that programs started later do not inherit it.
        launch = "tapspire-launcher-4242-0_TIME12345"
        self.start(DESKTOP_STARTUP_ID=launch)
        # The window manager gives the window the focus the launch asked for by this name.
        window = self.session.xdotool("search", "--all", "--onlyvisible", "--name", f"^{common.CAPTION}$").split()[0]
        self.assertEqual(self.session.xprop("-id", window, "_NET_STARTUP_ID"), f'"{launch}"')
        writes = [event for event in self.events() if event[0] == "env"]
        self.assertIn("DESKTOP_STARTUP_ID", [event[1] for event in writes], "the startup id was not taken")
        late = [f"{name} with {threads} threads" for _, name, threads in writes if int(threads) != 1]
        self.assertEqual(late, [], "the environment was written while another thread could read it")

    def test_window_waits_for_a_late_frame_size_and_is_centred_with_it(self):
        # A manager that tells a frame's size half a second late (a frame 4 px wide with a title
        # bar 24 px high): the window is shown only once it has told, placed so that the frame
        # it was told of is centred on the screen.
        self.announce_manager("--answer-frame-requests-after", "500")
        env = dict(self.session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        started = time.monotonic()
        proc = subprocess.Popen([common.BINARY], env=env, stdin=subprocess.DEVNULL,  # pylint: disable=consider-using-with
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(common.end_group, proc)

        def windows(*only):
            found = self.session.xdotool("search", "--all", *only, "--pid", str(proc.pid),
                                         "--name", f"^{common.CAPTION}$", check=False)
            return found.split() if found else []
        window = wait_until(windows, "the game's window to be made")[0]
        self.assertEqual(windows("--onlyvisible"), [], "the window showed before its frame's size was told")
        wait_until(lambda: windows("--onlyvisible"), "the game's window to be shown")
        self.assertGreaterEqual(time.monotonic() - started, 0.5, "the window showed before the answer")
        x, y, width, height = self.session.geometry_of(window)
        screen_width, screen_height = (int(v) for v in self.session.xdotool("getdisplaygeometry").split())
        left, right, top, bottom = 4, 4, 24, 4
        frame_x, frame_y = x - left, y - top
        frame_width, frame_height = width + left + right, height + top + bottom
        self.assertAlmostEqual(frame_x + frame_width / 2, screen_width / 2, delta=1)
        self.assertAlmostEqual(frame_y + frame_height / 2, screen_height / 2, delta=1)

    def test_terminated_while_waiting_for_the_frame_size_the_program_exits_with_status_0(self):
        # The program handles signals while it waits for a slow manager; a quit asked for then is
        # not forgotten once the wait is over.
        self.announce_manager("--answer-frame-requests-after", "3000")
        proc = subprocess.Popen([common.BINARY], env=dict(self.session.env),  # pylint: disable=consider-using-with
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.addCleanup(common.end_group, proc)
        wait_until(lambda: self.session.xdotool("search", "--all", "--pid", str(proc.pid), "--name",
                                                f"^{common.CAPTION}$", check=False),
                   "the game's window to be made")
        proc.terminate()
        wait_until(lambda: proc.poll() is not None, "the game to exit after SIGTERM")
        self.assertEqual(proc.returncode, 0)

    def test_server_held_for_the_map_is_let_go_before_any_wait(self):
        # A manager that gives no frame size beforehand: the game holds the server while it maps
        # the window and sets the gravity that centres the frame.
        self.announce_manager()
        self.start()
        events = self.events()
        kinds = [event[0] for event in events]
        self.assertIn("grab", kinds, "the probe saw no server grab")
        self.assertIn("ungrab", kinds[kinds.index("grab"):], "the server was not let go")
        # Qt's X11 plugin waits for the server's answers to the program's own requests, which the
        # server gives the client holding it; any other wait could keep every other client out.
        waits = [event[1] for event in events if event[0] == "wait" and event[2] != "server"]
        self.assertEqual(waits, [], "the main thread waited on something other than the server while it held it")

    def test_unanswered_frame_size_request_is_given_up_after_its_bound_and_logged(self):
        # A manager that lists frame-size requests but never answers one.
        self.announce_manager("--frame-requests")
        started = time.monotonic()
        said = self.start(QT_LOGGING_RULES="tapspire.desktop.debug=true")
        print(f"window mapped {time.monotonic() - started:.2f} s after the start", flush=True)
        self.assertRegex(said, r"tapspire\.desktop: placement: .*no frame size within \d+ ms")
        sleeps = [event[1] for event in self.events() if event[0] == "sleep"]
        self.assertEqual(sleeps, [], "the main thread slept instead of waiting for the server's report")


if __name__ == "__main__":
    runner.main()
