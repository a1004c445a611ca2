"""Runs journeys, each in a world of its own: a temporary folder as home, a private session bus
(dbus-run-session) whose only service is the accessibility bus, and a process session that is
swept when the journey ends, fails or is interrupted, so no process and no folder stays behind."""
import argparse
import atexit
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.dirname(os.path.dirname(HERE))

BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{folder}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Only the accessibility bus can be started on the private bus: no keyring daemon (the program
# keeps the member's password in its profile folder, as it does where no secret service runs),
# no settings daemon.
ACCESSIBILITY_BUS_SERVICE = """[D-BUS Service]
Name=org.a11y.Bus
Exec=/usr/libexec/at-spi-bus-launcher
"""


def sanitizer_environment(sanitized):
    """The test mains' sanitizer options (tests/support/TestRunner.h), with the web engine's known
    report let through as its own tests do (WebEngineTestMain.cpp), and one of the X keyboard
    library's: libxkbcommon-x11 strndup()s atom names that end at their length, not at a NUL,
    which strndup's own check reads as an overflow under strict_string_checks (tests never run on
    X). Every other check stays on."""
    if not sanitized:
        return {}
    with open(os.path.join(SOURCE, "tests", "support", "TestRunner.h")) as file:
        header = file.read()
    options = dict(re.findall(r'#define TOVRIN_TEST_(\w+)_OPTIONS "([^"]*)"', header))
    suppressions = os.path.join(SOURCE, "tests", "lsan.supp")
    return {
        "ASAN_OPTIONS": options["ASAN"] + ":new_delete_type_mismatch=0:intercept_strndup=0",
        "UBSAN_OPTIONS": options["UBSAN"],
        "LSAN_OPTIONS": f"suppressions={suppressions}:print_suppressions=0",
    }


def _session_members(session_id):
    """The processes of a process session (zombies are already gone)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[3]) == session_id and int(entry) != os.getpid():
            members.append(int(entry))
    return members


def sweep(session_id, patience=30):
    """Ends every process of the journey's session: politely, then for good."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        members = _session_members(session_id)
        for pid in members:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        end = time.monotonic() + patience
        while _session_members(session_id) and time.monotonic() < end:
            time.sleep(0.05)
        if not _session_members(session_id):
            return


def _children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


class Interrupted(Exception):
    pass


def _interrupt(signum, frame):
    raise Interrupted(signal.Signals(signum).name)


def run_journey(name, options):
    folder = tempfile.mkdtemp(prefix=f"tovrin-e2e-{name}-")
    process = None
    cleaned = []

    def clean():
        if cleaned:
            return
        cleaned.append(True)
        if process is not None:
            sweep(process.pid)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        shutil.rmtree(folder, ignore_errors=True)

    atexit.register(clean)
    try:
        os.makedirs(os.path.join(folder, "services"))
        with open(os.path.join(folder, "services", "org.a11y.Bus.service"), "w") as file:
            file.write(ACCESSIBILITY_BUS_SERVICE)
        configuration = os.path.join(folder, "bus.conf")
        with open(configuration, "w") as file:
            file.write(BUS_CONFIGURATION.format(folder=folder))
        home = os.path.join(folder, "home")
        os.makedirs(home, mode=0o700)
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith(("DBUS_", "XDG_", "AT_SPI", "DISPLAY", "WAYLAND",
                                              "QT_QPA"))}
        environment.update(HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=home + "/.config",
                           XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                           GSETTINGS_BACKEND="memory", PYTHONDONTWRITEBYTECODE="1",
                           PYTHONPATH=HERE)
        artifacts = os.path.join(options.artifacts, name)
        shutil.rmtree(artifacts, ignore_errors=True)
        # The buses' own chatter goes to a log beside the others; the journey reports on stdout.
        bus_log = open(os.path.join(folder, "bus.log"), "wb")
        process = subprocess.Popen(
            ["dbus-run-session", f"--config-file={configuration}", "--", sys.executable, "-m",
             "harness.inner", "--journey", name, "--folder", folder, "--client", options.client,
             "--sandbox", options.sandbox, "--artifacts", artifacts,
             "--sanitizer-environment", json.dumps(sanitizer_environment(options.sanitized)),
             "--deadline-scale", str(options.deadline_scale)],
            cwd=HERE, env=environment, start_new_session=True, stdin=subprocess.DEVNULL,
            stderr=bus_log)
        bus_log.close()
        try:
            return process.wait(timeout=options.timeout) == 0
        except subprocess.TimeoutExpired:
            print(f"e2e: {name} did not end within {options.timeout} s", file=sys.stderr)
            return False
    finally:
        clean()
        atexit.unregister(clean)


def main(argv):
    sys.path.insert(0, HERE)
    from journeys import JOURNEYS, SECONDS
    parser = argparse.ArgumentParser(description="Runs the end-to-end journeys.")
    parser.add_argument("--client", help="the tovrin program")
    parser.add_argument("--sandbox", help="the tovrin-sandbox program")
    parser.add_argument("--build", help="a build folder holding both (src/tovrin, sandbox/tovrin-sandbox)")
    parser.add_argument("--artifacts", help="where a failed journey leaves its screenshot, tree "
                                            "and logs (default: BUILD/e2e)")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs are built with the sanitizers")
    parser.add_argument("--timeout", type=float, default=600, help="seconds a journey may take")
    parser.add_argument("--deadline-scale", type=float, default=1.0,
                        help="a factor for every step's deadline")
    parser.add_argument("--phone", choices=("320", "375", "414"),
                        help="the phone every program stands for, by its width in points (375)")
    parser.add_argument("--list", action="store_true", help="list the journeys")
    parser.add_argument("--seconds", action="store_true",
                        help="with --list: each journey's usual seconds beside its name")
    parser.add_argument("journeys", nargs="*", metavar="JOURNEY")
    options = parser.parse_args(argv)
    if options.list:
        for name in JOURNEYS:
            print(f"{name} {SECONDS.get(name, 30)}" if options.seconds else name)
        return 0
    if options.build:
        options.client = options.client or os.path.join(options.build, "src", "tovrin")
        options.sandbox = options.sandbox or os.path.join(options.build, "sandbox", "tovrin-sandbox")
        options.artifacts = options.artifacts or os.path.join(options.build, "e2e")
    if not (options.client and options.sandbox and options.artifacts):
        parser.error("give --build, or --client, --sandbox and --artifacts")
    options.client, options.sandbox, options.artifacts = (
        os.path.abspath(path) for path in (options.client, options.sandbox, options.artifacts))
    if options.phone:
        os.environ["TOVRIN_E2E_PHONE"] = options.phone
    unknown = [name for name in options.journeys if name not in JOURNEYS]
    if unknown:
        parser.error(f"no journey named {', '.join(unknown)} (there are: {', '.join(JOURNEYS)})")
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, _interrupt)

    passed = failed = 0
    try:
        for name in options.journeys or list(JOURNEYS):
            start, cpu = time.monotonic(), _children_cpu()
            ok = run_journey(name, options)
            # The CPU of what the journey started and saw end (the programs, sandbox, chat and X
            # servers, this harness's own steps): what it costs the test budget.
            print(f"e2e: {name} {'passed' if ok else 'FAILED'} in {time.monotonic() - start:.0f} s "
                  f"({_children_cpu() - cpu:.0f} s of CPU)", flush=True)
            passed, failed = passed + ok, failed + (not ok)
    except Interrupted as signal_name:
        print(f"e2e: interrupted ({signal_name}); everything it started is ended", file=sys.stderr)
        return 130
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1
