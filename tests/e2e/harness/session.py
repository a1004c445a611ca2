"""One journey's world, inside its private session bus: a private X display, the sandbox on free
ports and the real tovrin program, and the steps a journey takes through them."""
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import time
import traceback
import urllib.request

from . import audit as accessibility_audit
from .tree import find_application, read_tree
from .waiting import StepFailed, wait_until
from .xinput import XDisplay

SCREEN_SIZE = "375x667x24"
_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _end_with_this_process():
    # Runs in the child before exec: should the journey's process die, its children are told to go.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class Session:
    def __init__(self, folder, client, sandbox, artifacts, sanitizer_environment):
        self.folder = folder
        self.client_program = client
        self.sandbox_program = sandbox
        self.artifacts = artifacts
        self.sanitizer_environment = sanitizer_environment
        self.processes = []
        self.client = None
        self.client_log = None
        self.launches = 0
        self.x = None
        self.admin_url = None
        self.info = os.path.join(folder, "sandbox-info.json")
        self.profile = os.path.join(folder, "profile")
        self.secrets = []
        self.screens = []
        self.started = time.monotonic()

    # The world.

    def start(self, sandbox_arguments=()):
        self._start_display()
        self._start_sandbox(sandbox_arguments)

    def _spawn(self, arguments, log_name, environment=None, **options):
        log = open(os.path.join(self.folder, log_name), "ab")
        process = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, env=environment or os.environ.copy(),
                                   preexec_fn=_end_with_this_process, **options)
        log.close()
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN_SIZE,
                            "-nolisten", "tcp", "-noreset"], "xvfb.log", pass_fds=(write_end,))
        os.close(write_end)
        os.set_blocking(read_end, False)
        received = bytearray()

        def display_number():
            try:
                received.extend(os.read(read_end, 64))
            except BlockingIOError:
                pass
            if xvfb.poll() is not None:
                raise StepFailed(f"Xvfb ended with status {xvfb.returncode}")
            return received.endswith(b"\n") and received.decode().strip()

        number = wait_until(display_number, "the private X display (Xvfb)", 30)
        os.close(read_end)
        os.environ["DISPLAY"] = f":{number}"
        self.x = XDisplay(os.environ["DISPLAY"], os.environ.copy())

    def _start_sandbox(self, arguments):
        environment = dict(os.environ, **self.sanitizer_environment)
        environment["QT_QPA_PLATFORM"] = "offscreen"
        sandbox = self._spawn([self.sandbox_program, "--any-ports", "--info", self.info, *arguments],
                              "sandbox.log", environment)
        log = os.path.join(self.folder, "sandbox.log")

        def admin_address():
            if sandbox.poll() is not None:
                raise StepFailed(f"the sandbox ended with status {sandbox.returncode}")
            with open(log, errors="replace") as file:
                found = re.search(r"admin interface\s+(\S+)", file.read())
            return found and os.path.getsize(self.info) > 0 and found.group(1)

        self.sandbox = sandbox
        self.admin_url = wait_until(lambda: os.path.exists(self.info) and admin_address(),
                                    "the sandbox to be ready", 120)

    def admin(self, method, path, body=None):
        """A request to the sandbox's admin interface; its JSON answer."""
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.admin_url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as answer:
            content = answer.read()
        return json.loads(content) if content else None

    def member_id(self, email):
        return self.admin("GET", "/members?email=" + urllib.request.quote(email))["profileId"]

    # The program.

    def launch(self):
        """Starts the tovrin program with the journey's profile folder (fresh at the first launch,
        kept across later ones) and waits for its window on the accessibility bus."""
        os.makedirs(self.profile, exist_ok=True)
        self.launches += 1
        environment = dict(os.environ, **self.sanitizer_environment)
        environment.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.client_log = f"tovrin-{self.launches}.log"
        self.client = self._spawn([self.client_program, "--info", self.info, "--profile",
                                   self.profile], self.client_log, environment)
        self.application = wait_until(self._application, "the program's window on the accessibility bus",
                                      120)

    def _application(self):
        self._check_client()
        application = find_application(self.client.pid)
        return application if application is not None and self._has_window(application) else None

    @staticmethod
    def _has_window(application):
        return any(application.getChildAtIndex(i) is not None for i in range(application.childCount))

    def _check_client(self):
        if self.client is None:
            raise StepFailed("the program is not running")
        if self.client.poll() is not None:
            raise StepFailed(f"the program ended with status {self.client.returncode} "
                             f"(its log: {self.client_log})")

    def quit(self):
        """Ends the program as the desktop does (SIGTERM closes it in order) and expects a clean
        exit: under the sanitizers a report at exit fails the journey here."""
        self._check_client()
        self.client.send_signal(signal.SIGTERM)
        status = wait_until(lambda: self.client.poll() is not None, "the program to quit", 120) and \
            self.client.returncode
        if status != 0:
            raise StepFailed(f"the program quit with status {status} (its log: {self.client_log})")
        self.client = None

    # Reading the screen.

    def tree(self):
        self._check_client()
        return read_tree(self.application)

    def wait_for(self, role, name, seconds=60, where=None):
        """The first showing object of that role and name, once there is one."""
        def found():
            tree = self.tree()
            return (where(tree) if where else tree).find(role, name)
        return wait_until(found, f"a {role} named {name!r}", seconds)

    def wait_until(self, condition, what, seconds=60):
        """Waits until condition(tree) answers something true, reading the tree afresh each time."""
        return wait_until(lambda: condition(self.tree()), what, seconds)

    def check_screen(self, screen):
        """The audit at a screen the journey reached."""
        # A reading the program changed under (an object gone mid-walk) is taken again.
        faults = wait_until(lambda: [accessibility_audit.audit(self.tree(), self.secrets)],
                            f"a whole reading of the {screen} screen", 30)[0]
        if faults:
            raise StepFailed(f"the accessibility audit of the {screen} screen:\n  " + "\n  ".join(faults))
        self.screens.append(screen)
        print(f"e2e: {time.monotonic() - self.started:6.1f} s  {screen}", flush=True)
        if os.environ.get("TOVRIN_E2E_SCREENSHOTS") == "1":
            # For a person to look at each screen reached: beside the failure folder, kept.
            folder = self.artifacts + "-screens"
            os.makedirs(folder, exist_ok=True)
            name = "".join(c if c.isalnum() else "-" for c in screen)
            self.x.screenshot(os.path.join(folder, f"{len(self.screens):02d}-{name}.png"))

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
        return wait_until(still, f"a {role} named {name!r} to stand still", seconds)

    # Acting, with real input.

    def tap(self, node):
        if not node.showing or not node.enabled:
            raise StepFailed(f"{node.path} cannot be tapped: {sorted(node.states)}")
        self.x.click(*node.centre())

    def double_tap(self, node):
        if not node.showing or not node.enabled:
            raise StepFailed(f"{node.path} cannot be tapped: {sorted(node.states)}")
        self.x.double_click(*node.centre())

    def type_into(self, node, text, secret=False):
        if secret:
            self.secrets.append(text)
        self.tap(node)
        wait_until(lambda: self._focused(node), f"{node.label()} to take the keyboard", 30)
        self.x.type(text)

    @staticmethod
    def _focused(node):
        return "focused" in node.current_states()

    def clear_field(self, node):
        self.tap(node)
        self.x.key("ctrl+a", "BackSpace")

    # The end.

    def save_failure(self, error):
        """A screenshot, the tree and the logs of the moment a step failed."""
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts, exist_ok=True)
        with open(os.path.join(self.artifacts, "failure.txt"), "w") as file:
            file.write("".join(traceback.format_exception(error)))
        for attempt in (self._save_screenshot, self._save_tree):
            try:
                attempt()
            except Exception as problem:
                with open(os.path.join(self.artifacts, "failure.txt"), "a") as file:
                    file.write(f"\n{attempt.__name__} failed: {problem}\n")
        for name in os.listdir(self.folder):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.folder, name), self.artifacts)

    def _save_screenshot(self):
        if self.x:
            self.x.screenshot(os.path.join(self.artifacts, "screen.png"))

    def _save_tree(self):
        if self.client and self.client.poll() is None:
            with open(os.path.join(self.artifacts, "tree.txt"), "w") as file:
                file.write(self.tree().dump() + "\n")

    def stop(self):
        """Stops what it started, the program first; the supervisor sweeps up whatever remains."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
