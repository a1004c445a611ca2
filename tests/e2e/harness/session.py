"""One journey's world, inside its private session bus: the sandbox on free ports and the real
tovrin programs (harness/program.py), each on a private X display of its own."""
import contextlib
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback
import urllib.parse
import urllib.request

from .program import PHONE, PHONE_HEIGHTS, Program
from .waiting import StepFailed, deadline, wait_until
from .xinput import XDisplay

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
        self.programs = []
        self.admin_url = None
        self.info = os.path.join(folder, "sandbox-info.json")
        self.secrets = []
        self.screens = []
        self.started = time.monotonic()

    # The world.

    def start(self, sandbox_arguments=()):
        """The sandbox and the first program's display; further programs come with add_program."""
        self.add_program("A")
        self.sandbox_arguments = list(sandbox_arguments)
        self._start_sandbox(self.sandbox_arguments)

    def stop_sandbox(self):
        """The service goes away: the sandbox ends, its chat server with it. Its addresses are kept
        for `start_sandbox_again`, and the client's configuration file stays."""
        overview = self.admin("GET", "")
        ports = {option: urllib.parse.urlsplit(overview["hosts"][host]).port
                 for option, host in (("--web-port", "web"), ("--media-port", "media"),
                                      ("--upload-port", "upload"), ("--authentication-web-port", "authenticationWeb"),
                                      ("--admin-port", "admin"), ("--outside-port", "outside"),
                                      ("--map-port", "map"))}
        self._same_addresses = [word for option, port in ports.items() for word in (option, str(port))]
        self._same_addresses += ["--chat-address", overview["chat"]["host"]]
        self.sandbox.send_signal(signal.SIGTERM)
        self.sandbox.wait(timeout=deadline(60))

    def start_sandbox_again(self):
        """The service back where it was: the same seeded world on the same addresses, a new chat
        server (nobody's session or chat token of before holds)."""
        self._starts = getattr(self, "_starts", 1) + 1
        self._start_sandbox(self.sandbox_arguments + self._same_addresses, f"sandbox-{self._starts}.log")

    def spawn(self, arguments, log_name, environment=None, **options):
        log = open(os.path.join(self.folder, log_name), "ab")
        process = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, env=environment or os.environ.copy(),
                                   preexec_fn=_end_with_this_process, **options)
        log.close()
        self.processes.append(process)
        return process

    def _start_display(self, phone):
        read_end, write_end = os.pipe()
        # No auto-repeat (-r): on a busy machine a typed key's release can come later than the
        # repeat delay, and the key would be typed twice.
        xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{phone}x{PHONE_HEIGHTS.get(phone, 667)}x24",
                            "-nolisten", "tcp", "-noreset", "-r"], "xvfb.log", pass_fds=(write_end,))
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

        number = wait_until(display_number, "a private X display (Xvfb)", 30)
        os.close(read_end)
        if "DISPLAY" not in os.environ:
            os.environ["DISPLAY"] = f":{number}"  # the first, for what this process reads of X
        return XDisplay(f":{number}", dict(os.environ, DISPLAY=f":{number}"))

    def _start_sandbox(self, arguments, log_name="sandbox.log"):
        environment = dict(os.environ, **self.sanitizer_environment)
        environment["QT_QPA_PLATFORM"] = "offscreen"
        # The chat server's own log beside the sandbox's, which a failure keeps.
        chat_log = os.path.join(self.folder, log_name.replace("sandbox", "chat-server"))
        sandbox = self.spawn([self.sandbox_program, "--any-ports", "--info", self.info, "--chat-log", chat_log,
                              *arguments], log_name, environment)
        log = os.path.join(self.folder, log_name)

        def admin_address():
            if sandbox.poll() is not None:
                raise StepFailed(f"the sandbox ended with status {sandbox.returncode}")
            with open(log, errors="replace") as file:
                found = re.search(r"admin interface\s+(\S+)", file.read())
            return found and os.path.getsize(self.info) > 0 and found.group(1)

        self.sandbox = sandbox
        self.admin_url = wait_until(lambda: os.path.exists(self.info) and admin_address(),
                                    "the sandbox to be ready", 120)

    def client_info(self):
        """The sandbox's client configuration as the programs are given it: the web client waits for
        an answer as long as a journey may hold it back. A hold spans a sign-out and the next
        member's sign-in, which a busy machine can make longer than the client's usual 30 s, and an
        answer the client gave up on would be its failure, not the one the journey releases."""
        with open(self.info) as file:
            configuration = json.load(file)
        configuration["TovrinRequestTimeout"] = 300
        path = os.path.join(self.folder, "client-info.json")
        with open(path, "w") as file:
            json.dump(configuration, file)
        return path

    def admin(self, method, path, body=None, seconds=60):
        """A request to the sandbox's admin interface; its JSON answer. `seconds`: how long the
        answer may take (a chat server's start, scaled as every deadline)."""
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.admin_url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=deadline(seconds)) as answer:
            content = answer.read()
        return json.loads(content) if content else None

    def member_id(self, email):
        return self.admin("GET", "/members?email=" + urllib.request.quote(email))["profileId"]

    @contextlib.contextmanager
    def busy_processors(self):
        """A busy loop on each processor the journey may use, for the steps taken inside: a machine
        whose processors other work keeps busy."""
        loops = [self.spawn([sys.executable, "-c", "while True: pass"], "busy.log")
                 for _ in os.sched_getaffinity(0)]
        try:
            yield
        finally:
            for loop in loops:
                loop.kill()
                loop.wait()

    # The programs.

    def add_program(self, name, phone=PHONE):
        """Another tovrin program on a display of its own, with a profile folder of its own; as the
        phone of that width (the run's own unless given)."""
        program = Program(self, name, self._start_display(phone),
                          os.path.join(self.folder, f"profile-{name}" if self.programs else "profile"), phone)
        self.programs.append(program)
        return program

    def __getattr__(self, name):
        # A journey of one program takes its steps on the session itself: they are the first
        # program's (launch, tap, wait_for, x …).
        programs = self.__dict__.get("programs")
        if not programs:
            raise AttributeError(name)
        return getattr(programs[0], name)

    def print_memory(self, moment):
        """Each running program's resident memory and web engine processes (printed, not asserted)."""
        for program in self.programs:
            if program.running:
                rss, engines = program.memory()
                print(f"e2e: {program.name}'s program {moment}: {rss:.0f} MB resident, "
                      f"{engines} web engine process{'es' if engines != 1 else ''}", flush=True)

    # The end.

    def save_failure(self, error):
        """A screenshot and the tree of each program, and the logs, of the moment a step failed."""
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts, exist_ok=True)
        with open(os.path.join(self.artifacts, "failure.txt"), "w") as file:
            file.write("".join(traceback.format_exception(error)))
        for program in self.programs:
            program.save_failure(self.artifacts)
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.folder, name), self.artifacts)
                _print_tail(os.path.join(self.folder, name))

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


def _print_tail(path, lines=15):
    """The end of a log in the output: a run whose artifacts are gone (CI) still says what happened."""
    with open(path, "rb") as file:
        tail = file.read()[-4000:].decode("utf-8", "replace").splitlines()[-lines:]
    if tail:
        print(f"e2e: the end of {os.path.basename(path)}:")
        print("\n".join("    " + line for line in tail))
