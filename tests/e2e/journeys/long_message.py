"""A message of a megabyte in the open chat."""
import time
import urllib.error

from harness.answers import AnswerTimes

from .chat import _mine
from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, display_name, expect, inbox_rows, sign_in,
                    wait_for_tiles)

NOTE = "Tap to read the whole message"
SIZE = 1_000_000
GREETING = "Ready for a long read?"
NEW_MESSAGES = "Inbox, New Messages"


def long_message(s):
    """A member sends a text of a megabyte while their chat is open (through the chat server itself,
    as a hostile one would: a member's own client could not send it): it arrives as a bubble with its
    beginning and a note, the member scrolls past it, reads it whole a page at a time, and sends a
    reply. The window answers all along; how long it may stand still is measured by the benches, not
    here, where a busy machine's own pauses would count."""
    s.start()
    demo_id, peer = open_chat_with_a_quiet_member(s)

    text = _megabyte()
    with AnswerTimes(s.application) as answers:
        s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "text", "text": text},
                seconds=120)
        row = s.wait_until(lambda tree: _long_row(tree), "the long message's row", 120)
        expect(row.name.startswith(f"Received message, {text[:200]}"),
               f"the row does not begin with the text: {row.name[:120]}")
        expect(len(row.name) < 2000, f"the row reads {len(row.name)} characters to a screen reader")
        s.check_screen("chat with a long message")

        # Past it, up and back down, with the wheel.
        messages = s.wait_for("list", "Messages")
        x, y, width, height = messages.extents()
        s.x.wheel_up(x + width / 2, y + height / 2, 15)
        s.x.wheel_down(x + width / 2, y + height / 2, 30)

        # The whole text, a page at a time.
        _tap_shown_part(s, s.wait_until(lambda tree: _long_row(tree), "the long message's row", 60), messages)
        pages = -(-len(text) // 3000)
        s.wait_for(None, f"Page 1 of {pages}", 60)
        s.check_screen("the whole message")
        s.tap(s.wait_still("push button", "Next"))
        s.wait_for(None, f"Page 2 of {pages}", 60)
        s.tap(s.wait_still("push button", "Back"))
        s.wait_for("push button", "Options", 60)

        said = "That was a long one"
        s.type_into(s.wait_for(None, "Message", 60), said)
        s.tap(s.wait_still("push button", "Send"))
        s.wait_until(lambda tree: _mine(tree, said), "the reply sent", 60)
    print(f"e2e: the longest wait for the program's answer: {answers.longest:.2f} s of {answers.asked}", flush=True)
    expect(answers.error is None, f"the program stopped answering: {answers.error}")
    expect(answers.asked > 10, f"only {answers.asked} answers were asked for")
    s.quit()


def _megabyte():
    """A million characters of words and spaces."""
    words = []
    length = 0
    index = 0
    while length < SIZE:
        word = f"word{index % 977}"
        words.append(word)
        length += len(word) + 1
        index += 1
    return " ".join(words)[:SIZE]


def open_chat_with_a_quiet_member(s):
    """The demo member signed in; a member who does not answer chats writes first, and their
    conversation opens from the inbox. Gives the demo member's id and that member."""
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    wait_for_tiles(s, 4)
    peer = _quiet_member(s, demo_id)
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "text": GREETING})
    s.tap(s.wait_for("page tab", NEW_MESSAGES, 120))
    since = {}
    s.tap(s.wait_until(lambda tree: _greeting_row_on_top(tree, since), "the conversation on top of the inbox", 120))
    s.wait_for("push button", "Options", 60)
    s.wait_for("list item", f"Received message, {GREETING}", 60)
    return demo_id, peer


def _quiet_member(s, demo_id):
    """A member who does not answer chats: the sandbox sends their messages through the chat server."""
    profile_id = int(demo_id) + 1
    while (member := _member(s, profile_id)) is not None:
        if not member.get("isAnswering"):
            return member
        profile_id += 1
    raise AssertionError("the world has no member who does not answer chats")


def _greeting_row_on_top(tree, since):
    """The greeting's conversation once it has stood first in the list for a second: the list
    reorders as the catch-up brings conversations in, and a tap must land on the row it meant."""
    shown = inbox_rows(tree)
    if not shown or not shown[0].description.endswith(f"Message: {GREETING}"):
        since.clear()
        return None
    since.setdefault("at", time.monotonic())
    return shown[0] if time.monotonic() - since["at"] >= 1 else None


def _member(s, profile_id):
    try:
        return s.admin("GET", f"/members/{profile_id}")
    except urllib.error.HTTPError as error:
        if error.code == 404:
            return None
        raise


def _tap_shown_part(s, row, messages):
    """Taps the middle of what shows of a row taller than the list."""
    x, y, width, height = s.resting_extents(row)
    _, top, _, shown = messages.extents()
    upper, lower = max(y, top), min(y + height, top + shown)
    expect(lower > upper, f"the row lies outside the list: {row.extents()}")
    s.x.click(x + width / 2, (upper + lower) / 2)


def _long_row(tree):
    for node in tree.walk():
        if node.role == "list item" and node.name.startswith("Received message, ") and node.name.endswith(NOTE):
            return node
    return None


ABOUT_ME_SIZE = 200_000
ABOUT_ME_NOTE = "Tap to read the whole text"


def long_about_me(s):
    """A member's other client saved an about-me of 200 KB (the service keeps any length): the demo
    member opens that member's profile from the grid. The details come up with the beginning and a
    note, a tap on the text reads it whole a page at a time, and Back returns to the profile. The
    window answers all along (its stalls are measured by the benches)."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    tile = wait_for_tiles(s, 4)[2]
    member_id = _member_named(s, demo_id, display_name(tile))
    text = _megabyte()[:ABOUT_ME_SIZE].strip()
    s.admin("POST", f"/members/{member_id}/about-me", {"aboutMe": text}, seconds=60)

    with AnswerTimes(s.application) as answers:
        s.tap(tile)
        s.wait_for("push button", "User is not a favorite", 60)
        s.check_screen("profile with a long about-me")

        # The details up: the beginning shows, and a tap on it reads the whole.
        s.tree().find("push button", "Profile details").do_action("Press")
        about = s.wait_until(lambda tree: _about_me(tree, text), "the about-me's beginning", 60)
        expect(len(about.name) < 2000, f"the about-me reads {len(about.name)} characters to a screen reader")
        s.check_screen("profile details with a long about-me")
        # Where it shows: below the compact bar, above the window's bottom edge.
        x, y, width, height = s.resting_extents(about)
        _, top, _, shown = s.wait_for("push button", "Back").extents()
        _, window_top, _, window_height = s.tree().find("frame").extents()
        upper, lower = max(y, top + shown + 20), min(y + height, window_top + window_height - 20)
        expect(lower > upper, f"the about-me lies outside the window: {about.extents()}")
        s.x.click(x + width / 2, (upper + lower) / 2)
        pages = -(-len(text) // 3000)
        s.wait_for(None, f"Page 1 of {pages}", 60)
        s.check_screen("the whole about-me")
        s.tap(s.wait_still("push button", "Next"))
        s.wait_for(None, f"Page 2 of {pages}", 60)
        s.tap(s.wait_still("push button", "Back"))
        s.wait_until(lambda tree: _about_me(tree, text), "the profile again, its details up", 60)
    print(f"e2e: the longest wait for the program's answer: {answers.longest:.2f} s of {answers.asked}", flush=True)
    expect(answers.error is None, f"the program stopped answering: {answers.error}")
    expect(answers.asked > 10, f"only {answers.asked} answers were asked for")
    s.quit()


def _member_named(s, demo_id, name):
    """The id of the seeded member of that display name."""
    profile_id = int(demo_id) + 1
    while (member := _member(s, profile_id)) is not None:
        if member.get("displayName") == name:
            return str(profile_id)
        profile_id += 1
    raise AssertionError(f"no member is named {name}")


def _about_me(tree, text):
    for node in tree.walk():
        if node.name.startswith(text[:200]) and node.name.endswith(ABOUT_ME_NOTE):
            return node
    return None
