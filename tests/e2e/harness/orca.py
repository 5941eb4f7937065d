"""The Orca screen reader on a session, read back through its debug output."""

import os
import re
import shutil
import signal
import subprocess
import threading
import time
import tty

from harness import common
from harness.common import DEFAULT_WAIT, end_group, wait_until


class Orca:
    """The Orca screen reader on a session, speaking through a silent speech synthesiser.

    Orca starts Speech Dispatcher, which runs espeak-ng with libao's null driver, so nothing is
    heard; every utterance is read back from Orca's debug output, which is also left in the
    output folder as orca-debug.txt. Orca keeps one instance per user and neither it nor this
    class may end another one, so a test skips while one is running.
    """

    READY = "Screen reader on."
    _UTTERANCE = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?[\[{]", re.S | re.M)

    @staticmethod
    def another_running():
        done = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                              check=False)
        return done.returncode == 0

    def __init__(self, session):
        self.session = session
        home = os.path.join(session.runtime_dir, "orca-home")
        config = os.path.join(home, "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", config, symlinks=True)
        self.speechd_pid_file = os.path.join(session.runtime_dir, "speech-dispatcher", "pid",
                                             "speech-dispatcher.pid")
        with open(os.path.join(config, "speechd.conf"), "a", encoding="utf-8") as f:
            f.write('\nAudioOutputMethod "libao"\nDefaultModule espeak-ng\n')
        with open(os.path.join(home, ".libao"), "w", encoding="utf-8") as f:
            f.write("default_driver=null\n")
        prefs = os.path.join(home, "orca")
        os.makedirs(prefs)
        # Orca writes its debug file through a terminal so that each line comes out at once;
        # written to a plain file, the last lines would wait in a buffer.
        master, terminal = os.openpty()
        tty.setraw(terminal)
        self._terminal = terminal
        self._log = []
        self._log_lock = threading.Lock()
        self._text = ""
        self._parsed = (0, [])
        os.makedirs(common.OUT_DIR, exist_ok=True)
        self._reader = threading.Thread(target=self._copy_log, args=(master,), daemon=True)
        self._reader.start()
        env = dict(session.env, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home,
                   GSETTINGS_BACKEND="memory")
        self.proc = subprocess.Popen(["orca", "--debug-file", os.ttyname(terminal), "-u", prefs], env=env,
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.procs.append(self.proc)
        wait_until(lambda: self.proc.poll() is None and self.READY in self.utterances(),
                   "Orca to start speaking", timeout=60, describe=self._tail)

    def close(self):
        """Ends Orca and the Speech Dispatcher it started, which runs in a session of its own."""
        end_group(self.proc)
        os.close(self._terminal)
        self._reader.join(DEFAULT_WAIT)
        try:
            with open(self.speechd_pid_file, encoding="ascii") as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (FileNotFoundError, ValueError, ProcessLookupError):
            pass

    def wait_quiet(self, quiet=1.0, timeout=DEFAULT_WAIT):
        """Waits until Orca has logged nothing for quiet seconds, as a listener waits for the
        speech to end before the next key."""
        state = {"size": -1, "since": time.monotonic()}

        def still():
            size = len(self._read())
            if size != state["size"]:
                state["size"], state["since"] = size, time.monotonic()
            return time.monotonic() - state["since"] >= quiet
        wait_until(still, "Orca to fall quiet", timeout)

    def _copy_log(self, master):
        with open(os.path.join(common.OUT_DIR, "orca-debug.txt"), "wb") as copy:
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                copy.write(chunk)
                with self._log_lock:
                    self._log.append(chunk)
        os.close(master)

    def _read(self):
        with self._log_lock:
            if len(self._log) > 1 or (self._log and not self._text):
                self._log[:] = [b"".join(self._log)]
                self._text = self._log[0].decode("utf-8", errors="replace")
            return self._text

    def _tail(self):
        return self._read()[-2000:]

    def utterances(self):
        """Everything Orca has said so far, in order."""
        log = self._read()
        if len(log) != self._parsed[0]:
            self._parsed = (len(log), [text for _, text in self._UTTERANCE.findall(log)])
        return self._parsed[1]

    @staticmethod
    def without_closing_stop(text):
        """An utterance less the full stop Orca puts after an object it speaks; Debian 13's Orca
        leaves it out after some ("Tapspire Blitz frame")."""
        return text[:-1] if text.endswith(".") else text

    def wait_said(self, expected, since=0, timeout=DEFAULT_WAIT, role=None):
        """Waits until Orca has said expected (a text, or a compiled pattern) after utterance
        number since, compared without a closing full stop; returns the number of that utterance
        and the utterance so compared. With role, expected is an object's name, and Orca may say
        the role with it, before or after, or as an utterance of its own: Debian 12's Orca says
        "notification Get 810Pts." where Debian 13's says "notification", then "Get 810Pts."."""
        if isinstance(expected, str):
            expected = self.without_closing_stop(expected)

        def matches(text):
            text = self.without_closing_stop(text)
            return text if (text == expected if isinstance(expected, str) else expected.fullmatch(text)) else None

        def named(text):
            if role is not None:
                if text.startswith(f"{role} "):
                    text = text[len(role) + 1:]
                elif self.without_closing_stop(text).endswith(f" {role}"):
                    text = self.without_closing_stop(text)[:-len(role) - 1]
            return matches(text)

        def said():
            utterances = self.utterances()
            for index in range(since, len(utterances)):
                text = named(utterances[index])
                if text is not None:
                    return index, text
            return None
        return wait_until(said, f"Orca to say {expected!r}" + (f" as a {role}" if role else ""), timeout,
                          describe=lambda: repr(self.utterances()[since:]))
