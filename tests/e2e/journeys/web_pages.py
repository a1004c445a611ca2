"""The first web page of a launch, watched frame by frame from the tap."""
import os
import select
import signal
import subprocess
import threading
import time

from harness.tree import process_of
from harness.waiting import StepFailed, deadline, wait_until

from .settings import open_settings, scrolled_to
from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, sign_in, sign_in_screen, wait_for_tiles

# The library the web engine's module brings; mapped into the program when the engine starts.
ENGINE_LIBRARY = "libQt6WebEngineCore"


def first_web_page(s):
    """The demo member's settings → Terms of Service, the first web page since the launch: the
    page screen, white with its turning indicator, is on the display before the web engine's
    libraries are loaded → "< Settings" tapped as the engine starts, on busy processors: the
    settings are back → Terms of Service again: no frame from the tap on is black, and the page
    shows its title and its text → Tab to Back, Space (the window made anew for the engine keeps the
    keys) → Privacy Policy: a later page → the program quits cleanly
    → a relaunch → Terms of Service, the launch's first page again → Escape as the engine starts:
    the settings are back → the program quits cleanly → another relaunch → Terms of Service →
    Escape as the window is made anew for the engine: the settings are back.

    Under the sanitizers the program's leak check is off for this journey alone: the engine leaves
    two blocks of 56 bytes at exit, allocated from code no module names (its generated code), which
    no suppression can match. The engine's in-process tests keep theirs."""
    if "ASAN_OPTIONS" in s.sanitizer_environment:
        s.sanitizer_environment["ASAN_OPTIONS"] += ":detect_leaks=0"
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    open_settings(s)
    expect(not _engine_loaded(s), "the web engine was loaded before any web page")
    # The page screen's "< Settings" comes where the settings' own back button rests.
    left, top, width, height = s.resting_extents(s.wait_for("push button", "Back"))
    _leave_as_the_engine_starts(s, "Terms of Service", "< Settings",
                                lambda: s.x.click(left + width / 2, top + height / 2))
    _open_page(s, "Terms of Service")
    _tabbed_out_to_back(s)
    s.press_key("space")
    s.wait_for("check box", "Show distance", 60)
    _open_page(s, "Privacy Policy")
    s.quit()

    s.launch()
    wait_for_tiles(s, 2)
    open_settings(s)
    expect(not _engine_loaded(s), "the web engine was loaded before any web page of the relaunch")
    _leave_as_the_engine_starts(s, "Terms of Service", "Escape", lambda: s.press_key("Escape"))
    s.quit()

    _escape_as_the_window_is_made_anew(s)



RESET_PAGE = "Reset your password"


def forgot_password_page(s):
    """The sign-in screen's "Forgot password?", the launch's first web page: the page screen is heard
    with a Back button and the page by its title, its bar saying no title it does not draw (the
    sign-in screen leaves it without one) → by the keys alone: Tab to
    Back, Tab into the page's e-mail field, an address typed, Tab to "Send reset link", Return: the
    page's answer → Tab on until the keys leave the page for Back, Space there: the sign-in screen →
    "Forgot password?" again, the page's field typed in after a tap, then Tab on and on: the keys
    leave the page for Back → Tab into the field again → Escape from inside the page: the sign-in
    screen again.

    Under the sanitizers the program's leak check is off, as for the first web page: the engine keeps
    blocks at exit once its page's tree was read, which no suppression can name."""
    if "ASAN_OPTIONS" in s.sanitizer_environment:
        s.sanitizer_environment["ASAN_OPTIONS"] += ":detect_leaks=0"
    s.start()
    s.launch()
    sign_in_screen(s)
    _reset_page(s)
    tree = s.tree()
    page = tree.find("document web", RESET_PAGE)
    inside = set(node.path for node in page.walk())
    titles = [node for node in tree.find_all("label", RESET_PAGE) if node.path not in inside]
    expect(not titles, f"the page screen's bar is heard titled {RESET_PAGE!r} but draws no title")
    s.check_screen("forgot password page")
    # The window was made anew for the engine's first page: the keys reach every control still.
    _tabbed_out_to_back(s)
    _tabbed_to(s, lambda node: node.role in ("entry", "text"), "the page's e-mail field")
    s.x.type(DEMO_EMAIL)
    _tabbed_to(s, lambda node: node.role == "push button" and node.name == "Send reset link",
               "the page's Send reset link")
    s.press_key("Return")
    s.wait_for("document web", "Check your email", 60)
    _tabbed_out_to_back(s)
    s.press_key("space")
    s.wait_until(_on_sign_in, "Space on Back to go back to the sign-in screen", 60)

    field = _reset_page(s)
    s.type_into(field, "demo")
    _tabbed_out_to_back(s)
    _tabbed_to(s, lambda node: node.role in ("entry", "text"), "the page's e-mail field")
    s.press_key("Escape")
    s.wait_until(_on_sign_in, "Escape from inside the page to go back to the sign-in screen", 60)
    s.check_screen("sign-in after the forgot password page")
    s.quit()


def _reset_page(s):
    """Taps "Forgot password?" and waits for the page's e-mail field, the page screen's Back named."""
    s.tap(s.wait_still("push button", "Forgot password?", 60))

    def field(tree):
        page = tree.find("document web", RESET_PAGE)
        entry = page and next((node for node in page.walk() if node.showing and node.role in ("entry", "text")), None)
        return entry if entry and tree.find("push button", "Back") else None
    return s.wait_until(field, "the reset page's e-mail field beside a Back button", 120)


def _tabbed_out_to_back(s, most=8):
    """Presses Tab until the keys rest on the page screen's Back, each press waited for until the
    focus moved. The engine keeps its document marked focused while the keys are elsewhere: the
    focus is read as the document's control that holds it, or Back."""
    def focus(tree):
        return _page_focus(s, tree)
    before = s.wait_until(focus, "the focus in the page", 30)
    passed = []
    for _ in range(most):
        s.press_key("Tab")
        now = s.wait_until(lambda tree: (lambda now: now if now is not None and now.path != before.path else None)(
            focus(tree)), f"the focus to move on from {before.label()}", 30)
        passed.append(now.label())
        if now.role == "push button" and now.name == "Back":
            return
        before = now
    raise StepFailed(f"the keys never leave the reset page for Back in {most} presses of Tab: {passed}")


def _page_focus(s, tree):
    """Where the keys rest: Back, or the page's control that holds them. The engine keeps its
    document marked focused while the keys are elsewhere."""
    back = tree.find("push button", "Back")
    if back is not None and back.focused:
        return back
    page = tree.find("document web")
    return next((node for node in page.walk() if node is not page and node.focused), page) if page else None


def _tabbed_to(s, wanted, what):
    """One press of Tab, which must bring the keys to the page's control `wanted` accepts."""
    s.press_key("Tab")
    return s.wait_until(lambda tree: (lambda now: now if now is not None and wanted(now) else None)(
        _page_focus(s, tree)), f"Tab to bring the keys to {what}", 30)


def _on_sign_in(tree):
    return tree.find("push button", "Log In") and not tree.find("document web")

def _leave_as_the_engine_starts(s, row_name, how, leave):
    """Opens the launch's first web page, every processor busy with other work, and leaves it the
    moment the engine's start is under way (its libraries mapped into the program), as a member
    who sees nothing happen does: the settings come back. From the tap on, frames show the page
    screen with its indicator, also coming before the engine, and none is black."""
    row = scrolled_to(s, "list item", row_name)
    watch = _Frames(s)
    watch.start()
    try:
        with s.busy_processors():
            s.tap(row)
            wait_until(lambda: _engine_loaded(s), "the web engine's start", 60)
            leave()
            s.wait_until(_in_settings, f"the settings after {how} as the engine started", 60)
    finally:
        watch.stop()
    # The page screen waits for the engine with its indicator on a busy machine, whereas a later
    # page can be ready, its screen slid in, between two of the watcher's frames.
    expect(any(frame.page_screen for frame in watch.frames),
           f"no frame showed the {row_name} page screen with its indicator ({watch.summary()})")
    # The screen slides in while the engine waits: frames of it coming are on the display before
    # the engine's libraries are loaded.
    shown_first = [frame for frame in watch.frames if frame.arriving and not frame.engine]
    expect(shown_first, f"no frame showed the {row_name} page screen coming before the web engine "
                        f"loaded ({len(watch.frames)} frames: " + watch.summary() + ")")
    _expect_no_black(watch, row_name)
    s.check_screen(f"settings after {how} on the first page")


def _escape_as_the_window_is_made_anew(s, attempts=5):
    """A relaunch → Terms of Service, the launch's first page → the moment the picture that covers
    the window while it is made anew for the engine is on the display, the program and the registry
    of the accessibility bus (whose answer a key waits for before it reaches the window) stopped →
    Escape, the program going on: the key is addressed to the window as it is made anew, or waits
    for the registry as it is: the settings come back. A program that made its window anew before
    it was stopped shows nothing, and is launched again."""
    registry = process_of("org.a11y.atspi.Registry")
    for _ in range(attempts):
        s.launch()
        wait_for_tiles(s, 2)
        open_settings(s)
        row = scrolled_to(s, "list item", "Terms of Service")
        window = _windows(s)
        with _Maps(s) as maps:
            s.tap(row)
            maps.next_map("the picture covering the window")
            os.kill(s.client.pid, signal.SIGSTOP)
        os.kill(registry, signal.SIGSTOP)
        try:
            try:
                now = _windows(s)
                caught = bool(now - window) and window <= now
                if caught:
                    s.press_key("Escape")
            finally:
                os.kill(s.client.pid, signal.SIGCONT)
            if caught:
                s.wait_until(_in_settings, "the settings after Escape as the window was made anew", 60)
        finally:
            os.kill(registry, signal.SIGCONT)
        s.quit()
        if caught:
            return
    raise StepFailed(f"the window was made anew before the program could be stopped, {attempts} times")


class _Maps:
    """The windows mapped on the display, as the X server tells them (xev on the root window): a
    step stops the program the moment one shows, where asking for the program's windows again and
    again took longer than a frame on busy processors."""

    def __init__(self, s):
        self.s = s
        self.read = b""

    def __enter__(self):
        self.watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event",
                                         "property"], env=self.s.x.environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        # Listening once a property set on the root window is told.
        wait_until(lambda: self._told(b"PropertyNotify", 0) or _set_root_property(self.s),
                   "xev listening to the root window", 30)
        return self

    def __exit__(self, *failure):
        self.watcher.kill()
        self.watcher.wait()

    def next_map(self, what, seconds=60):
        """Waits, blocked on the X server's word, for the next window mapped."""
        end = time.monotonic() + deadline(seconds)
        while not self._told(b"MapNotify", max(0.0, end - time.monotonic())):
            if time.monotonic() >= end:
                raise StepFailed(f"waited {deadline(seconds):.0f} s for {what}")

    def _told(self, event, seconds):
        """Whether an event of that kind came, waiting for the next output at most that long."""
        while True:
            lines = self.read.split(b"\n")
            for index, line in enumerate(lines[:-1]):
                if line.startswith(event):
                    self.read = b"\n".join(lines[index + 1:])
                    return True
            self.read = lines[-1]
            if not select.select([self.watcher.stdout], [], [], seconds)[0]:
                return False
            chunk = os.read(self.watcher.stdout.fileno(), 65536)
            if not chunk:
                raise StepFailed("xev ended")
            self.read += chunk


def _set_root_property(s):
    subprocess.run(["xprop", "-root", "-f", "TOVRIN_E2E", "8s", "-set", "TOVRIN_E2E", "1"], env=s.x.environment,
                   check=True)
    return False


def _windows(s):
    """The program's windows on the display (its X window ids)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(s.client.pid)], env=s.x.environment,
                           capture_output=True, text=True).stdout
    return set(found.split())


def _in_settings(tree):
    return tree.find("check box", "Show distance") and not tree.find(None, "Loading")


def _open_page(s, row_name):
    row = scrolled_to(s, "list item", row_name)
    watch = _Frames(s)
    watch.start()
    try:
        s.tap(row)
        # The bundled page's title replaces the row's once it has loaded.
        s.wait_until(lambda tree: _loaded(tree, row_name), f"the {row_name} page to load", 120)
    finally:
        watch.stop()
    # Until the engine has drawn, the page's white background shows: never a black window.
    _expect_no_black(watch, row_name)
    # The page itself reaches the display: its text, dark on its white.
    wait_until(lambda: _text_shown(*s.x._pixels()), f"the {row_name} page's text on the display", 60)
    s.check_screen(f"{row_name} page")


def _expect_no_black(watch, row_name):
    black = [frame for frame in watch.frames if frame.black]
    expect(not black, f"{len(black)} all-black frames after the tap on {row_name} ({len(watch.frames)} "
                      f"frames: {watch.summary()})")


def _loaded(tree, row_name):
    loading = tree.find(None, "Loading")
    back = tree.find("push button", "Back")
    return back is not None and loading is None and not tree.find("list item", row_name)


def _engine_loaded(s):
    with open(f"/proc/{s.client.pid}/maps") as maps:
        return ENGINE_LIBRARY in maps.read()


class _Frame:
    def __init__(self, width, height, rows, engine):
        self.page_screen = _page_screen(width, height, rows)
        self.arriving = _arriving(width, height, rows)
        self.black = _black(width, height, rows)
        self.engine = engine

    def __str__(self):
        shown = "B" if self.black else "P" if self.page_screen else "a" if self.arriving else "."
        return shown + ("e" if self.engine else "")


class _Frames:
    """Takes screenshots of the program's display one after another on a thread of its own (the
    X server answers while the program is busy), each followed by a look at whether the engine
    has loaded: a frame read as shown before the engine was."""

    def __init__(self, s):
        self.s = s
        self.frames = []
        self.running = True
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.problem = None

    def start(self):
        self.thread.start()

    def stop(self):
        self.running = False
        self.thread.join()
        if self.problem:
            raise self.problem

    def summary(self):
        return "".join(str(frame) for frame in self.frames)

    def _watch(self):
        try:
            while self.running:
                try:
                    width, height, rows = self.s.x._pixels()
                except subprocess.CalledProcessError:
                    continue  # a screenshot the busy X server refused: the next one is taken
                engine = _engine_loaded(self.s)
                self.frames.append(_Frame(width, height, rows, engine))
        except Exception as problem:  # noqa: BLE001 - reported by stop()
            self.problem = problem


def _pixel(rows, x, y):
    row = rows[int(y)]
    return tuple(row[3 * int(x): 3 * int(x) + 3])


def _page_screen(width, height, rows):
    """The web page screen at rest: its white page across the whole width above and below the
    middle, where the settings are dark, and the indicator's grey at the middle."""
    white = all(min(_pixel(rows, x, y)) >= 245 for y in (height * 0.3, height * 0.7)
                for x in range(2, width - 2, 6))
    grey = any(max(_pixel(rows, width / 2 + dx, y)) < 200
               for dx in range(-20, 21, 2) for y in range(int(height * 0.35), int(height * 0.65), 2))
    return white and grey


def _arriving(width, height, rows):
    """The white page sliding in from the right over the dark settings: its right quarter white."""
    return all(min(_pixel(rows, x, y)) >= 245 for y in (height * 0.3, height * 0.7)
               for x in range(int(width * 0.75), width - 2, 4))


def _text_shown(width, height, rows):
    """The page's white across the middle of the window with some dark text on it."""
    samples = [_pixel(rows, x, y) for y in range(int(height * 0.15), int(height * 0.85), 3)
               for x in range(0, width, 3)]
    white = sum(1 for pixel in samples if min(pixel) >= 245)
    dark = sum(1 for pixel in samples if max(pixel) <= 100)
    return white >= 0.6 * len(samples) and dark >= 0.005 * len(samples)


# Darker than any colour of the app's (its darkest is 9, 10, 10).
NEAR_BLACK = 6


def _black(width, height, rows):
    """The window black, or the page's part of it: the window made anew, or an engine's view shown
    before it has drawn."""
    def mostly_black(top, bottom):
        samples = [_pixel(rows, x, y) for y in range(int(top), int(bottom), 8) for x in range(0, width, 8)]
        return sum(1 for pixel in samples if max(pixel) <= NEAR_BLACK) >= 0.9 * len(samples)
    return mostly_black(0, height) or mostly_black(height * 0.3, height * 0.7)
