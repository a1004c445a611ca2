"""How long a program takes to answer while a journey runs: a thread asks its accessibility root for
its name every tenth of a second. The program answers from its main loop, so the longest wait for
an answer is about the longest its window stood still."""
import threading
import time

from gi.repository import GLib

from .tree import ACCESSIBLE, PROPERTIES, ROOT

_NAME = GLib.Variant("(ss)", (ACCESSIBLE, "Name"))


class AnswerTimes:
    """Used as a context: asks from entering until leaving; `longest` is the longest wait, in seconds,
    and `asked` how many answers came."""

    def __init__(self, application, every=0.1):
        self.application = application
        self.every = every
        self.longest = 0.0
        self.asked = 0
        self.error = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._ask, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()

    def _ask(self):
        while not self._stop.is_set():
            started = time.monotonic()
            try:
                self.application.call(ROOT, PROPERTIES, "Get", _NAME)
            except GLib.Error as error:
                self.error = error
                return
            self.longest = max(self.longest, time.monotonic() - started)
            self.asked += 1
            self._stop.wait(self.every)
