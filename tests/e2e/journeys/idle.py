"""An open chat with a busy peer, the keyboard's focus on its bar, then nothing more."""
import os
import re

from harness.waiting import wait_until

from .long_message import open_chat_with_a_quiet_member
from .steps import expect

BURST = 20
# The frames looked at once the window is quiet: the message field's caret blinks twice a second.
QUIET_FRAMES = 6
# The most a quiet frame may draw: the caret, not the field, the bar or the window.
CARET_AREA = 40 * 40
STATUS_BAR_HEIGHT = 20
DRAWN = re.compile(r"Drawing QRegion\(\D*(\d+),(\d+) (\d+)x(\d+)\) of tovrin::ui::Window\(")


def idle_chat(s):
    """A peer writes a text a second into the open chat; meanwhile the member moves the focus to the
    message field with Tab (the focus ring goes round it), types and presses Return. Once the last
    text has shown and the list rests, the window draws nothing but the caret's blink: no frame
    repaints the ring, the bar or the window (read in the program's painting log)."""
    os.environ["QT_LOGGING_RULES"] = "qt.widgets.painting=true"
    s.start()
    demo_id, peer = open_chat_with_a_quiet_member(s)
    s.check_screen("chat")

    # Each text once the one before has shown; the keys go in between.
    for index in range(BURST):
        s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "text": f"Text {index}"})
        if index == 3:
            s.tab_to(None, "Message")
        if index == 6:
            s.x.type("On my way")
        if index == 9:
            s.press_key("Return")
        s.wait_for("list item", re.compile(rf"Received message, Text {index}\b"), 60)
    s.wait_still("list item", re.compile(rf"Received message, Text {BURST - 1}\b"), 60)

    log = os.path.join(s.session.folder, s.client_log)
    start = os.path.getsize(log)
    cpu = _main_thread_cpu(s.client.pid)
    quiet = wait_until(lambda: _frames_since(log, start, QUIET_FRAMES), f"{QUIET_FRAMES} frames of the caret", 60)
    print(f"e2e: {_main_thread_cpu(s.client.pid) - cpu:.2f} s of the main thread's CPU over {QUIET_FRAMES} "
          "quiet frames", flush=True)
    ring = [line for line in quiet if "FocusRing" in line and "dirty" in line]
    expect(not ring, f"the focus ring was repainted {len(ring)} times while nothing changed: {ring[:2]}")
    # The status bar's clock may turn its minute meanwhile: a change, drawn in the bar alone.
    drawn = [tuple(map(int, m.groups())) for m in map(DRAWN.search, quiet) if m]
    largest = max((w * h for _, y, w, h in drawn if y + h > STATUS_BAR_HEIGHT), default=0)
    expect(largest <= CARET_AREA, f"a quiet frame drew {largest} square pixels of the window (at most {CARET_AREA})")
    s.quit()


def _frames_since(log, start, frames):
    """The painting log's lines from `start`, once it holds `frames` frames."""
    with open(log, errors="replace") as file:
        file.seek(start)
        lines = file.read().splitlines()
    return lines if sum("Syncing dirty widgets" in line for line in lines) >= frames else None


def _main_thread_cpu(pid):
    with open(f"/proc/{pid}/task/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
