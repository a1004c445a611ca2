"""One real tovrin program of a journey: its own X display, its own profile folder, and the steps a
journey takes through its window. A journey of two members runs two, told apart on the one
accessibility bus by their process ids."""
import contextlib
import os
import signal
import sqlite3
import time

from . import audit as accessibility_audit
from . import showing as showing_rule
from .tree import Announcements, Appearances, Presentations, find_application, matches, read_tree
from .waiting import StepFailed, wait_until

# The phones the screens are laid out for, by width in points; TOVRIN_E2E_PHONE (run.py's --phone)
# picks the one every program of a run stands for, unless a journey gives a program its own.
PHONE_HEIGHTS = {"320": 568, "375": 667, "414": 736}
PHONE = os.environ.get("TOVRIN_E2E_PHONE", "375")

# Where the program keeps the signed-in member's store, inside its profile folder.
STORE = os.path.join("Library", "Application Support", "Tovrin", "tovrin.sqlite")


class Program:
    def __init__(self, session, name, x, profile, phone=PHONE):
        self.session = session
        self.name = name
        self.phone = phone
        self.x = x
        self.profile = profile
        self.client = None
        self.client_log = None
        self.application = None
        self.announcements = None
        self.appearances = None
        self.showings = None
        self.presentations = None
        self.launches = 0
        # What the member does to this program: its display's input and a screen reader's actions.
        self.inputs = showing_rule.Inputs()
        x.inputs = self.inputs

    @property
    def tag(self):
        """What sets this program's logs and failure files apart: nothing for the first one, so a
        journey of one program leaves the files it always did."""
        return "" if self is self.session.programs[0] else f"-{self.name}"

    # Running.

    def launch(self):
        """Starts the program with its profile folder (fresh at the first launch, kept across later
        ones) and waits for its window on the accessibility bus."""
        os.makedirs(self.profile, exist_ok=True)
        self.launches += 1
        environment = dict(os.environ, **self.session.sanitizer_environment)
        environment.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", DISPLAY=self.x.display)
        self.client_log = f"tovrin{self.tag}-{self.launches}.log"
        self.client = self.session.spawn([self.session.client_program, "--info", self.session.client_info(),
                                          "--profile", self.profile, "--phone", self.phone], self.client_log, environment)
        self.application = wait_until(self._application, f"{self._whose()}window on the accessibility bus", 120)
        self.application.inputs = self.inputs
        if self.showings:
            self.showings.close()
        self.showings = showing_rule.Announcements(self.application, self.inputs)

    def _whose(self):
        return f"{self.name}'s " if len(self.session.programs) > 1 else "the program's "

    def _prefix(self):
        """What names the program in a step's words when a journey runs more than one."""
        return f"{self.name}: " if len(self.session.programs) > 1 else ""

    def _application(self):
        self._check_client()
        application = find_application(self.client.pid)
        return application if application is not None and application.has_window() else None

    def _check_client(self):
        if self.client is None:
            raise StepFailed(f"{self._whose()}program is not running")
        if self.client.poll() is not None:
            raise StepFailed(f"{self._whose()}program ended with status {self.client.returncode} "
                             f"(its log: {self.client_log})")

    @property
    def running(self):
        return self.client is not None and self.client.poll() is None

    def quit(self):
        """Ends the program as the desktop does (SIGTERM closes it in order) and expects a clean
        exit: under the sanitizers a report at exit fails the journey here. What the program told
        since the last reading is weighed first."""
        self._check_client()
        self.check_announcements()
        self.client.send_signal(signal.SIGTERM)
        status = wait_until(lambda: self.client.poll() is not None, f"{self._whose()}program to quit", 120) and \
            self.client.returncode
        if status != 0:
            raise StepFailed(f"{self._whose()}program quit with status {status} (its log: {self.client_log})")
        self.client = None

    def kill(self):
        """Ends the program at once, as a phone does to an application it needs the memory of (what
        it told until then weighed first)."""
        self._check_client()
        self.check_announcements()
        self.client.send_signal(signal.SIGKILL)
        wait_until(lambda: self.client.poll() is not None, f"{self._whose()}program to die", 60)
        self.client = None

    @contextlib.contextmanager
    def stopped(self):
        """The program stopped for the steps inside, as a starved main thread is: what it told
        before is heard first, and the input inside waits for no answer from it."""
        self._check_client()
        self.showings.sync()
        os.kill(self.client.pid, signal.SIGSTOP)
        self.inputs.stopped = True
        try:
            yield
        finally:
            self.inputs.stopped = False
            os.kill(self.client.pid, signal.SIGCONT)

    def memory(self):
        """The program's resident memory in MB, and how many web engine processes it started."""
        with open(f"/proc/{self.client.pid}/status") as file:
            rss = next(int(line.split()[1]) for line in file if line.startswith("VmRSS:"))
        return rss / 1024, len(_descendants(self.client.pid, "QtWebEngineProc"))

    def store(self):
        """The signed-in member's store file, opened read-only (None when there is none)."""
        path = os.path.join(self.profile, STORE)
        if not os.path.exists(path):
            return None
        return sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=30)

    # Reading the screen.

    def tree(self):
        """A reading of the tree, checked against the rule of what is showing (harness/showing.py):
        every step reads it, so every step checks it. A fault counts when the next reading, taken at
        once, finds it too with everything where it stood: a reading is not one instant, and what
        moves while it is taken can seem out of place."""
        self._check_client()
        tree, mark = self._read()
        self._raise_announced(self.showings.check())
        found = self._showing_faults(tree, mark)
        if found:
            again = self._showing_faults(*self._read())
            lasting = [words for key, words in found.items() if key in again]
            if lasting:
                raise StepFailed(f"{self._prefix()}what the tree says is showing:\n  " + "\n  ".join(lasting))
        return tree

    def _read(self):
        mark = self.showings.heard_so_far()
        return read_tree(self.application), mark

    def _showing_faults(self, tree, mark):
        return {**showing_rule.faults(tree), **self.showings.left_showing(tree, mark)}

    def _raise_announced(self, announced):
        if announced:
            raise StepFailed(f"{self._prefix()}the program's announcements of what shows:\n  " +
                             "\n  ".join(announced))

    def check_announcements(self):
        """Everything the program told until now, weighed: also what came after the last reading."""
        if self.showings and self.running:
            self._raise_announced(self.showings.check(synced=True))

    def listen(self):
        """From now on, names the program's objects take are heard (`heard`), also those of a banner
        gone before any reading of the tree saw it."""
        if self.announcements:
            self.announcements.close()
        self.announcements = Announcements(self.application)

    def heard(self, name):
        return self.announcements.heard(name)

    def watch_appearances(self):
        """From now on, the objects whose own showing comes are heard (`appeared`), as a screen
        reader registered for "object:state-changed:showing" hears them."""
        if self.appearances:
            self.appearances.close()
        self.appearances = Appearances(self.application)

    def appeared(self, role, name):
        return self.appearances.heard(role, name)

    def wait_heard_appearing(self, role, name, seconds=60):
        """Waits until an object of that role and name was heard appearing by its own event."""
        try:
            return wait_until(lambda: self.appeared(role, name),
                              f"{self._prefix()}a {role} named {name!r} heard appearing", seconds)
        except StepFailed as failure:
            raise StepFailed(f"{failure} (heard appearing: {self.appearances.said()[-30:]})") from None

    def watch_presentations(self):
        """From now on, the objects the keyboard's focus comes to are heard as a screen reader
        presents them (`wait_heard_presented`)."""
        if self.presentations:
            self.presentations.close()
        self.presentations = Presentations(self.application)

    def wait_heard_presented(self, name, description, seconds=60):
        """Waits until the focus was heard coming to an object of that name and description."""
        try:
            return wait_until(lambda: self.presentations.heard(name, description),
                              f"{self._prefix()}the focus heard coming to {name!r} described as {description!r}",
                              seconds)
        except StepFailed as failure:
            raise StepFailed(f"{failure} (heard: {self.presentations.said()[-10:]})") from None

    def wait_for(self, role, name, seconds=60, where=None):
        """The first showing object of that role and name, once there is one."""
        def found():
            tree = self.tree()
            return (where(tree) if where else tree).find(role, name)
        return wait_until(found, f"{self._prefix()}a {role} named {name!r}", seconds)

    def wait_until(self, condition, what, seconds=60):
        """Waits until condition(tree) answers something true, reading the tree afresh each time."""
        return wait_until(lambda: condition(self.tree()), self._prefix() + what, seconds)

    def check_screen(self, screen):
        """The audit at a screen the journey reached."""
        screen = self._prefix() + screen
        # A reading the program changed under (an object gone mid-walk) is taken again, and a fault
        # counts only when the next reading finds it too: an object read as it goes away loses its name.
        def reading():
            return accessibility_audit.audit(self.tree(), self.session.secrets)
        faults = wait_until(lambda: [reading()], f"a whole reading of the {screen} screen", 30)[0]
        if faults:
            again = wait_until(lambda: [reading()], f"a whole reading of the {screen} screen", 30)[0]
            faults = [fault for fault in faults if fault in again]
        if faults:
            raise StepFailed(f"the accessibility audit of the {screen} screen:\n  " + "\n  ".join(faults))
        self.session.screens.append(screen)
        print(f"e2e: {time.monotonic() - self.session.started:6.1f} s  {screen}", flush=True)
        if os.environ.get("TOVRIN_E2E_SCREENSHOTS") == "1":
            # For a person to look at each screen reached: beside the failure folder, kept.
            folder = self.session.artifacts + "-screens" + ("" if self.phone == "375" else f"-{self.phone}")
            os.makedirs(folder, exist_ok=True)
            name = "".join(c if c.isalnum() else "-" for c in screen)
            self.x.screenshot(os.path.join(folder, f"{len(self.session.screens):02d}-{name}.png"))

    def wait_still(self, role, name, seconds=30, settle=0.5):
        """The object once it stands still: at the same place for `settle` seconds of readings (a
        panel that slides in is tapped where it comes to rest)."""
        last = {"extents": None, "since": 0.0}

        def still():
            node = self.tree().find(role, name)
            extents = node.extents() if node else None
            now = time.monotonic()
            if extents is None or extents != last["extents"]:
                last.update(extents=extents, since=now)
                return None
            return node if now - last["since"] >= settle else None
        return wait_until(still, f"{self._prefix()}a {role} named {name!r} to stand still", seconds)

    # Acting, with real input on the program's own display.

    def tap(self, node):
        self.x.click(*self._tap_point(node))

    def tap_while_shown(self, node, first=None):
        """Taps the object where it rests, without reading the whole screen for a banner over it
        first: for a banner's own button, shown a few seconds, which that reading can outlast on a
        busy machine. `first` runs between finding where the object rests and the tap."""
        left, top, width, height = self.resting_extents(node)
        if first:
            first()
        self.x.click(left + width / 2, top + height / 2)

    def double_tap(self, node):
        self.x.double_click(*self._tap_point(node))

    def resting_extents(self, node, settle=0.2, seconds=30):
        """The object's extents once it stands still, the same for `settle` seconds: a tap read
        from an object still sliding or scrolling would land where it was, not where it is."""
        last = {"extents": None, "since": 0.0}

        def rested():
            extents = node.extents()
            now = time.monotonic()
            if extents != last["extents"]:
                last.update(extents=extents, since=now)
                return None
            return extents if now - last["since"] >= settle else None
        return wait_until(rested, f"{self._prefix()}{node.label()} to stand still", seconds)

    def _tap_point(self, node):
        """The object's centre once it stands still and no status banner lies over it: a banner
        that slides in over the navigation bar (a slow connection's notice) takes the taps meant
        for the buttons below."""
        if not node.showing or not node.enabled:
            raise StepFailed(f"{node.path} cannot be tapped: {sorted(node.states)}")
        left, top, width, height = self.resting_extents(node)
        x, y = left + width / 2, top + height / 2

        def uncovered(tree):
            dismiss = tree.find("push button", "Dismiss Banner")
            if dismiss is None or dismiss.parent is None or node.path.startswith(dismiss.parent.path):
                return True
            left, top, width, height = dismiss.parent.extents()
            if not (left <= x < left + width and top <= y < top + height):
                return True
            said = [n.name for n in dismiss.parent.find_all() if n.name and n is not dismiss]
            print(f"e2e: {self._prefix()}a status banner lies over {node.name!r}: {said}", flush=True)
            return False
        self.wait_until(uncovered, f"no status banner over {node.path}", 30)
        return x, y

    def type_into(self, node, text, secret=False):
        if secret:
            self.session.secrets.append(text)
        self.tap(node)
        wait_until(lambda: "focused" in node.current_states(), f"{node.label()} to take the keyboard", 30)
        self.x.type(text)

    def focused(self, tree=None):
        """The showing object the keyboard's focus rests on (AT-SPI state "focused"), or None."""
        found = [node for node in (tree or self.tree()).walk()
                 if node.focused and node.showing and node.role not in ("frame", "application", "filler")]
        return found[-1] if found else None

    def tab_to(self, role, name, most=25, backwards=False, key=None):
        """Presses Tab (Shift+Tab, or the key given: Ctrl+Tab, say) until the focus
        rests on the object of that role and name: after each press the tree must show the focus on
        another object than before; at most `most` presses. Answers the object."""
        before = self.focused()
        passed = []
        for _ in range(most):
            self.x.key(key or ("shift+Tab" if backwards else "Tab"))
            now = wait_until(lambda: _moved(self.focused(), before),
                             f"{self._prefix()}the focus to move on from {before and before.label()}", 30)
            passed.append(now.label())
            if (role is None or now.role == role) and matches(now.name, name):
                return now
            before = now
        raise StepFailed(f"{self._prefix()}no {role} named {name!r} in {most} presses of Tab: {passed}")

    def press_key(self, *names):
        self.x.key(*names)

    def clear_field(self, node):
        self.tap(node)
        self.x.key("ctrl+a", "BackSpace")

    # The world, as the journey's steps reach it through a program.

    def admin(self, method, path, body=None, seconds=60):
        return self.session.admin(method, path, body, seconds)

    def member_id(self, email):
        return self.session.member_id(email)

    # The end.

    def save_failure(self, folder):
        """The program's screenshot and tree of the moment a step failed."""
        for attempt in (self._save_screenshot, self._save_tree):
            try:
                attempt(folder)
            except Exception as problem:
                with open(os.path.join(folder, "failure.txt"), "a") as file:
                    file.write(f"\n{self.name}: {attempt.__name__} failed: {problem}\n")

    def _save_screenshot(self, folder):
        self.x.screenshot(os.path.join(folder, f"screen{self.tag}.png"))

    def _save_tree(self, folder):
        if self.running:
            tree = read_tree(self.application)
            with open(os.path.join(folder, f"tree{self.tag}.txt"), "w") as file:
                file.write(tree.dump() + "\n")
            shown = [node.label() for node in tree.walk() if node.showing and node.name]
            print(f"e2e: program {self.name} shows: {'; '.join(shown[:40])}")


def _moved(now, before):
    if now is None:
        return None
    if before is None or (now.path, now.name) != (before.path, before.name):
        return now
    return None


def _descendants(pid, command):
    """The processes under pid whose command is `command`."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                head, rest = file.read().rsplit(")", 1)
            children.setdefault(int(rest.split()[1]), []).append((int(entry), head.split("(", 1)[1]))
        except (OSError, IndexError):
            continue
    found, pending = [], [pid]
    while pending:
        for child, name in children.get(pending.pop(), []):
            pending.append(child)
            if name == command:
                found.append(child)
    return found
