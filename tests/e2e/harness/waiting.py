"""Waiting on conditions with deadlines: the only way a journey lets time pass."""
import os
import time

# Under the sanitizers and on a loaded machine every step is slower; deadlines are generous and
# scaled, never tuned to a fast run.
_scale = 1.0


def set_scale(scale):
    global _scale
    _scale = scale


def deadline(seconds):
    return seconds * _scale


_parent = None
# TOVRIN_E2E_VERBOSE=1 prints how long each wait took: where a slow journey spends its time.
_verbose = bool(os.environ.get("TOVRIN_E2E_VERBOSE"))


def verbose():
    return _verbose


def watch_parent():
    """From now on every wait fails once the process that started this one has gone, so an
    interrupted run does not go on driving the program on its own."""
    global _parent
    _parent = os.getppid()


class StepFailed(AssertionError):
    pass


def wait_until(condition, what, seconds=30, interval=0.05, longest=0.4):
    """Polls condition until it answers something true and returns that, or fails after the
    deadline naming what it waited for (and the last value condition gave, if it explained).

    Polls come fast at first, when what a step waits for usually shows, then every `longest`
    seconds; never more often than a reading takes, so asking never keeps the program and the
    accessibility bus busier than half the time."""
    start = time.monotonic()
    end = start + deadline(seconds)
    last_reason = None
    pause = interval
    while True:
        asked = time.monotonic()
        try:
            value = condition()
        except StepFailed:
            raise
        except Exception as error:  # the tree changes under us: a node may go mid-walk
            value, last_reason = None, f"{type(error).__name__}: {error}"
        if value:
            if _verbose:
                print(f"e2e:   {time.monotonic() - start:5.1f} s waiting for {what}", flush=True)
            return value
        if _parent is not None and os.getppid() != _parent:
            raise StepFailed("the harness that started this journey has gone")
        now = time.monotonic()
        if now >= end:
            detail = f" (last: {last_reason})" if last_reason else ""
            raise StepFailed(f"waited {deadline(seconds):.0f} s for {what}{detail}")
        time.sleep(min(max(pause, now - asked), end - now))
        pause = min(pause * 1.5, longest)
