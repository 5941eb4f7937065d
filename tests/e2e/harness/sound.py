"""A desktop's sound server for one test session: PipeWire with its PulseAudio server.

Desktops play their sounds through a sound server, so a sound is heard when a stream of it
reaches the server. The server plays into a null sink, so nothing comes out of a speaker, and
every stream that is opened on it is recorded with the name of the application that opened it.
"""

import os
import subprocess
import threading
import time

from harness import common

NULL_SINK = "tapspire-null"
# The server starts in well under a second on a quiet machine; beside two desktops starting at once
# on two cores it has taken more than the usual wait.
START_WAIT = 60.0


class Stream:
    """One stream that reached the sound server."""

    def __init__(self, index, when):
        self.index = index
        self.when = when
        self.ended = None
        self.properties = {}

    @property
    def application(self):
        return self.properties.get("application.name", "?")

    @property
    def event(self):
        return self.properties.get("event.id") or self.properties.get("media.name", "?")

    def __repr__(self):
        return f"<stream #{self.index} from {self.application!r}: {self.event!r}>"


class SoundServer:
    """pipewire, wireplumber and pipewire-pulse on a session's runtime folder and session bus."""

    def __init__(self, session):
        self.session = session
        self.env = session.env
        self._streams = []
        self._lock = threading.Lock()
        self._logs = {}
        for name in ("pipewire", "wireplumber", "pipewire-pulse"):
            path = os.path.join(session.runtime_dir, f"{name}.stderr")
            self._logs[name] = path
            with open(path, "wb") as stderr:
                proc = session._spawn([name], stderr=stderr)  # pylint: disable=protected-access
            # pipewire must listen before the others start, and no PulseAudio client may run before
            # pipewire-pulse listens: the client makes the server's folder, and a server that finds
            # it made between its own look and its mkdir gives up ("File exists").
            socket = {"pipewire": "pipewire-0", "pipewire-pulse": os.path.join("pulse", "native")}.get(name)
            if socket:
                common.wait_until(lambda p=proc, s=socket: p.poll() is not None
                                  or os.path.exists(os.path.join(session.runtime_dir, s)),
                                  f"{name}'s socket", timeout=START_WAIT, describe=self.describe)
            self._check(proc, name)
        common.wait_until(self._answers, "the PulseAudio server of pipewire", timeout=START_WAIT,
                          describe=self.describe)
        self.pactl("load-module", "module-null-sink", f"sink_name={NULL_SINK}")
        # The server lists the new sink a moment after it answered the load.
        common.wait_until(lambda: NULL_SINK in self.pactl("list", "short", "sinks"), "the null sink",
                          timeout=START_WAIT, describe=self.describe)
        self.pactl("set-default-sink", NULL_SINK)
        self._watch()

    @staticmethod
    def _check(proc, name):
        if proc.poll() is not None:
            raise AssertionError(f"{name} ended with status {proc.returncode}")

    def describe(self):
        tails = []
        for name, path in self._logs.items():
            with open(path, encoding="utf-8", errors="replace") as f:
                tails.append(f"{name}: {f.read()[-600:]}")
        return "\n".join(tails)

    def _answers(self):
        return subprocess.run(["pactl", "info"], env=self.env, capture_output=True, check=False,
                              timeout=common.DEFAULT_WAIT).returncode == 0

    def pactl(self, *args):
        done = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True, check=False,
                              timeout=common.DEFAULT_WAIT)
        if done.returncode != 0:
            raise AssertionError(f"pactl {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def _watch(self):
        proc = self.session._spawn(["pactl", "subscribe"], stdout=subprocess.PIPE)  # pylint: disable=protected-access
        thread = threading.Thread(target=self._read_events, args=(proc,), daemon=True)
        thread.start()
        # pactl prints nothing until the first event; one made here proves it is listening.
        def listening():
            self.pactl("set-sink-mute", NULL_SINK, "toggle")
            return self._subscribed
        common.wait_until(listening, "pactl subscribe to listen")
        self.pactl("set-sink-mute", NULL_SINK, "0")

    _subscribed = False

    def _read_events(self, proc):
        for raw in proc.stdout:
            line = raw.decode(errors="replace")
            self._subscribed = True
            if "'remove' on sink-input #" in line:
                index = int(line.rsplit("#", 1)[1])
                with self._lock:
                    for stream in self._streams:
                        if stream.index == index:
                            stream.ended = time.monotonic()
                continue
            if "'new' on sink-input #" not in line:
                continue
            stream = Stream(int(line.rsplit("#", 1)[1]), time.monotonic())
            with self._lock:
                self._streams.append(stream)
            # A short sound may be over before this question is answered; the stream still
            # counts, it only stays without a name.
            stream.properties = self._properties_of(stream.index)

    def _properties_of(self, index):
        listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env, capture_output=True, text=True,
                                 check=False, timeout=common.DEFAULT_WAIT).stdout
        found, properties = False, {}
        for line in listing.splitlines():
            stripped = line.strip()
            if stripped.startswith("Sink Input #"):
                found = stripped == f"Sink Input #{index}"
            elif found and " = " in stripped:
                key, value = stripped.split(" = ", 1)
                properties[key] = value.strip('"')
        return properties

    def streams(self):
        """Every stream opened on the server so far, oldest first."""
        with self._lock:
            return list(self._streams)

    def wait_stream(self, since, what):
        """Waits for a stream after the first since streams; returns it."""
        def heard():
            streams = self.streams()
            return streams[since] if len(streams) > since else None
        return common.wait_until(heard, what, describe=lambda: repr(self.streams()))

    def wait_silence(self, what):
        """Waits until no stream plays: a desktop may fold a sound that comes while the same
        sound still plays into that one."""
        common.wait_until(lambda: all(s.ended is not None for s in self.streams()), what,
                          describe=lambda: repr([s for s in self.streams() if s.ended is None]))
