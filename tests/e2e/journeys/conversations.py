"""Conversations as a member meets them after a sign-in: a long one written while away, one from
a member the program has never seen, and ones from members whose clocks are wrong."""
import re
import time

from harness.waiting import StepFailed

from .account import remembered_on_the_grid
from .chat import _lower_the_keyboard, _tap_until
from .inbox import rows
from .members import chat_rows, chat_texts, members, open_chat, quiet_favourite, signed_in
from .settings import log_out, open_settings
from .steps import DEMO_EMAIL, GRID_TAB, INBOX_TAB, expect, select_tab

LONG = 300
NUMBERED = re.compile(r"Message (\d+) of (\d+)$")


def long_conversation(s):
    """A and B exchange three hundred texts while A's program is away (B's half waits on the chat
    server) → sign-in → B's chat right away: its first rows show both members' texts, the newest at
    the bottom → the keys up: the rows a wheel takes under them heard going, those a wheel back
    brings out heard coming → scrolled back with the wheel to the first text: at every step the
    rows on screen are consecutive texts of both, in order, each once, and the list never jumps back
    down."""
    _history_in_the_chat(s, LONG, 300)

    # The first reading that shows texts: both members' already, each once and none between them
    # missing (where the rows stand is read only once they rest: they may still be moving). A reading
    # walks the rows one by one, so a page landing above them mid-walk skips a row: a reading counts
    # once the next one says the same.
    def texts(tree):
        return [name for name in chat_rows(tree) if NUMBERED.search(name)]

    def agreed(tree):
        rows = texts(tree)
        return rows if rows and rows == texts(s.tree()) else None

    first = s.wait_until(agreed, "the chat's first rows", 120)
    expect(any(name.startswith("Your message") for name in first) and
           any(name.startswith("Received message") for name in first),
           f"the chat opened on one member's texts: {first}")
    _expect_consecutive(sorted(int(NUMBERED.search(name).group(1)) for name in first), "at the opening")
    # Once the list rests, the newest text at its foot, the rows in order.
    s.wait_still("list item", re.compile(rf"Message {LONG} of {LONG}$"), 60)
    resting = _numbers(s.tree())
    expect(resting and resting[-1] == LONG, f"the chat opened on texts {resting}, not on the newest ({LONG})")
    _expect_consecutive(resting, "once the opening list rests")
    s.check_screen("long chat, its newest texts")
    _rows_under_the_keys_heard(s)

    _scroll_back_to_the_first(s)
    s.check_screen("long chat, its first texts")
    s.quit()


COPIED = 60
AFTER_THE_COPY = "After the copy"


def old_message_again(s):
    """A and B exchange sixty texts while A's program is away → sign-in, B's chat scrolled back to the
    first text: A's program holds all sixty → quit and relaunch → B's thirtieth text comes again under
    its id, with another text (a retry, a server delivering it again), then a new text, both while
    A is on the grid → B's chat from the inbox: the new text last, the sixtieth just above it, the
    thirtieth once with its first text → scrolled back to the first: every text of the sixty once,
    in order."""
    demo, peer = _history_in_the_chat(s, COPIED, 120)
    s.wait_still("list item", re.compile(rf"Message {COPIED} of {COPIED}$"), 120)
    _scroll_back_to_the_first(s)
    s.quit()

    sent = s.admin("GET", f"/members/{demo['profileId']}/messages?with={peer['profileId']}")["messages"]
    thirtieth = next(message for message in sent if message["body"] == f"Message 30 of {COPIED}")
    expect(thirtieth["from"] == peer["profileId"], "the thirtieth text is not B's")
    s.launch()
    remembered_on_the_grid(s)
    # Live, not kept for A's return: the chat server has A's program signed in.
    s.wait_until(lambda tree: s.admin("GET", f"/members/{demo['profileId']}/chat-sessions")["sessions"] > 0,
                 "A's program on the chat server", 120)
    s.admin("POST", f"/members/{peer['profileId']}/messages",
            {"to": demo["profileId"], "text": "The thirtieth again", "messageId": thirtieth["messageId"]})
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "text": AFTER_THE_COPY})
    # The new text came through the chat, after the copy: stored as the chat's, not the list's.
    s.wait_until(lambda tree: _stored_from_the_chat(s, peer, AFTER_THE_COPY), "the new text in A's store", 120)

    _chat_ending_on_the_new_text(s, peer)
    s.check_screen("chat after an old message came again")
    # Every step's texts run on by their numbers: the thirtieth with its first text, once.
    _scroll_back_to_the_first(s)
    s.quit()


def copies_from_another_phone(s):
    """A and B exchange sixty texts while A's program is away → sign-in, B's chat read back to the
    first → quit and relaunch → on the grid, before B's chat reads its store, the chat server hands A's
    program what A's other phone "sent" (the server's copies alone): a text under the id of one of A's
    texts, one under the id of one of B's, each with another text, then a new one → B's chat from the
    inbox: the new text last; A's copied text A's and B's B's, each once with its first text, as the
    store keeps them; read back to the first, every text once and in order → A blocks B; a text another
    member writes keeps the inbox in sight; copies of what A's other phone "sent" to B and to A's own
    address: no row comes for either."""
    demo, peer = _history_in_the_chat(s, COPIED, 120)
    s.wait_still("list item", re.compile(rf"Message {COPIED} of {COPIED}$"), 120)
    _scroll_back_to_the_first(s)
    s.quit()

    sent = s.admin("GET", f"/members/{demo['profileId']}/messages?with={peer['profileId']}")["messages"]
    numbered = {message["body"]: message for message in sent}
    own, theirs = (numbered[f"Message {number} of {COPIED}"] for number in (29, 30))
    expect(own["from"] == demo["profileId"] and theirs["from"] == peer["profileId"],
           f"the 29th and 30th texts are not A's and B's: {own['from']}, {theirs['from']}")
    s.launch()
    remembered_on_the_grid(s)
    s.wait_until(lambda tree: s.admin("GET", f"/members/{demo['profileId']}/chat-sessions")["sessions"] > 0,
                 "A's program on the chat server", 120)
    for copied in (own, theirs):
        s.admin("POST", f"/members/{demo['profileId']}/carbons",
                {"to": peer["profileId"], "text": ELSEWHERE, "messageId": copied["messageId"]})
    s.admin("POST", f"/members/{demo['profileId']}/carbons", {"to": peer["profileId"], "text": AFTER_THE_COPY})
    s.wait_until(lambda tree: _stored_from_the_chat(s, peer, AFTER_THE_COPY), "the new text in A's store", 120)
    for copied in (own, theirs):
        expect(_stored(s, copied["messageId"]) == (copied["from"], copied["body"]),
               f"A's store changed {copied['body']}: {_stored(s, copied['messageId'])}")

    _chat_ending_on_the_new_text(s, peer)
    s.check_screen("chat after copies from another phone")
    shown = set()
    _scroll_back_to_the_first(s, shown)
    expect(f"Your message, {own['body']}" in shown and f"Received message, {theirs['body']}" in shown,
           f"the copied texts do not show as A's and B's first ones: "
           f"{sorted(name for name in shown if name.endswith(('29 of 60', '30 of 60', ELSEWHERE)))}")
    expect(not any(name.endswith(ELSEWHERE) for name in shown), "a copy's text shows in the chat")

    # The copies that must make no row: to a member blocked, to A's own address.
    _tap_until(s, "Options", "Block")
    s.tap(s.wait_still("push button", "Block"))
    s.wait_until(lambda tree: tree.find("push button", "Options") is None and tree.find("page tab", INBOX_TAB),
                 "the inbox again after the block", 60)
    other = s.admin("GET", "/members/" + next(id for id in demo["favorites"] if id != peer["profileId"]))
    s.admin("POST", f"/members/{other['profileId']}/messages", {"to": demo["profileId"], "text": STILL_HERE})
    select_tab(s, INBOX_TAB)
    s.wait_until(lambda tree: any(row.name == other["displayName"] for row in rows(tree)),
                 "the other member's row", 120)
    for to in (demo, peer):
        s.admin("POST", f"/members/{demo['profileId']}/carbons", {"to": to["profileId"], "text": TO_NOBODY})
    s.wait_until(lambda tree: _stored_from_the_chat(s, peer, TO_NOBODY), "the copy to B in A's store", 120)
    shown = [row.name for row in rows(s.tree())]
    expect(shown == [other["displayName"]], f"the inbox lists {shown}, not the other member's row alone")
    s.check_screen("inbox after copies to nobody")
    s.quit()


ELSEWHERE = "Written on another phone"
STILL_HERE = "Still here"
TO_NOBODY = "To nobody"


def _chat_ending_on_the_new_text(s, peer):
    """B's row naming the new text → B's chat: it ends with the sixtieth text and the new one."""
    select_tab(s, INBOX_TAB)
    s.tap(s.wait_until(lambda tree: next((row for row in rows(tree) if row.name == peer["displayName"] and
                                          row.description.endswith(f"Message: {AFTER_THE_COPY}")), None),
                       "B's row with the new text", 120))
    s.wait_for("push button", "Options", 60)
    s.wait_still("list item", re.compile(rf", {AFTER_THE_COPY}$"), 120)
    last = chat_texts(s.tree())[-2:]
    expect(last == [f"Message {COPIED} of {COPIED}", AFTER_THE_COPY],
           f"the chat ends with {last}, not the sixtieth text and the new one")


def _stored(s, message_id):
    """The sender and text A's store holds under the id."""
    store = s.store()
    try:
        with store:
            return store.execute("SELECT senderProfileID, text FROM ChatMessages WHERE messageID = ?",
                                 (message_id,)).fetchone()
    finally:
        store.close()


def _stored_from_the_chat(s, peer, text):
    store = s.store()
    if store is None:
        return False
    try:
        with store:
            return store.execute("SELECT COUNT(*) FROM ChatMessages WHERE exchangedWithProfileID = ? AND text = ? "
                                 "AND didReceiveFromXMPP = 1", (peer["profileId"], text)).fetchone()[0] > 0
    finally:
        store.close()


def _history_in_the_chat(s, count, seconds):
    """A and B (a quiet favourite) exchange `count` texts while A's program is away → A signs in and
    opens B's chat. A and B."""
    s.start(["--empty-inbox"])
    demo, _ = members(s)
    peer = quiet_favourite(s, demo)
    s.admin("POST", f"/members/{demo['profileId']}/history", {"with": peer["profileId"], "count": count},
            seconds=seconds)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, peer)
    return demo, peer


def _rows_under_the_keys_heard(s):
    """The keys up over the chat: a wheel takes rows under them, heard going as they go (the check
    of what shows hears that at every reading), and a wheel back brings them out, each heard coming
    as it does. The keys go down again."""
    s.tap(s.wait_for("text", "Message"))
    s.wait_still("panel", "Keyboard")
    x, y, width, _ = s.wait_for("list", "Messages").extents()
    s.x.wheel_up(x + width / 2, y + 150, 2)
    _resting_numbers(s)

    def under_the_keys(tree):
        """The rows the list holds within its area that do not show: under the keys or their bar."""
        messages = tree.find("list", "Messages")
        _, top, _, height = messages.box
        return [row.object_path for row in messages.children if not row.showing and
                top <= row.extents()[1] < top + height]
    under = under_the_keys(s.tree())
    expect(under, "the wheel took no row under the keys")
    s.watch_appearances()
    s.x.wheel_down(x + width / 2, y + 150, 2)
    _resting_numbers(s)
    messages = s.tree().find("list", "Messages")
    back = [row.object_path for row in messages.children if row.showing and row.object_path in under]
    expect(back, "the wheel back brought none of the rows under the keys out")
    s.wait_until(lambda tree: all(s.appearances.heard_object(path) for path in back),
                 f"the {len(back)} rows come out from under the keys heard coming", 30)
    _lower_the_keyboard(s)


def _numbers(tree):
    """The numbers of the texts the chat shows, top to bottom."""
    found = []
    for name in chat_rows(tree):
        matched = NUMBERED.search(name)
        if matched and int(matched.group(2)) == LONG:
            found.append(int(matched.group(1)))
    return found


def _expect_consecutive(numbers, when):
    expect(numbers == list(range(numbers[0], numbers[0] + len(numbers))),
           f"the texts shown {when} are not each once and in order: {numbers}")


def _scroll_back_to_the_first(s, shown=None):
    """Wheels up a few notches at a time until the first text shows. After each step, read once the
    rows rest, the texts on screen run on without a gap, and the oldest of them never goes down
    again (a page landing beside them must not push them). The rows shown at each step are added to
    `shown` (a set) when given."""
    x, y, width, height = s.wait_for("list item", NUMBERED).extents()
    seen = {"top": None, "steps": 0}
    while True:
        numbers = _resting_numbers(s)
        if shown is not None:
            shown.update(chat_rows(s.tree()))
        _expect_consecutive(numbers, f"after {seen['steps']} wheel steps")
        if seen["top"] is not None and numbers[0] > seen["top"]:
            raise StepFailed(f"the list jumped back from text {seen['top']} to {numbers[0]} while scrolling up")
        seen["top"] = numbers[0]
        if numbers[0] == 1:
            return
        expect(seen["steps"] < 400, f"still at text {numbers[0]} after {seen['steps']} wheel steps")
        s.x.wheel_up(x + width / 2, 667 / 2, 6)
        seen["steps"] += 1


def _resting_numbers(s):
    """The texts on screen, top to bottom, once two readings a moment apart agree on them and on
    where they stand."""
    last = {"reading": None}

    def rested(tree):
        rows = sorted((node.extents()[1], node.name) for node in tree.find_all("list item")
                      if NUMBERED.search(node.name))
        same = rows and rows == last["reading"]
        last["reading"] = rows
        return [int(NUMBERED.search(name).group(1)) for _, name in rows] if same else None
    return s.wait_until(rested, "the chat's rows to rest", 60)


def stranger_message(s):
    """A member the program has not met (none of the grid's first page, no favourite) writes to A
    while A's program runs → A's inbox: the row names them and shows their photo → the row opens
    the chat: its title names them, with their photo → View Profile from the chat's options: their
    profile, named."""
    s.start(["--empty-inbox"])
    demo, _ = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    stranger = _stranger(s, demo)
    name = stranger["displayName"]
    s.admin("POST", f"/members/{stranger['profileId']}/messages",
            {"to": demo["profileId"], "text": "Hello from afar"})

    s.tap(s.wait_for("page tab", INBOX_TAB, 120))
    row = s.wait_until(lambda tree: _row_of(tree, name), f"the inbox row naming {name}", 120)
    s.wait_until(lambda tree: _row_of(tree, name) and _photo_at(s, _row_photo_box(_row_of(tree, name))),
                 f"{name}'s photo in the inbox", 60)
    s.check_screen("inbox with a stranger's conversation")

    s.tap(row)
    s.wait_for("push button", "Options", 60)
    s.wait_until(lambda tree: tree.find(None, re.compile(rf"^(Online|Offline) - {re.escape(name)}$")),
                 f"the chat's title naming {name}", 60)
    s.wait_until(lambda tree: tree.find("push button", "Profile photo"),
                 f"{name}'s photo in the chat's title", 60)
    s.check_screen("chat with a stranger")

    s.tap(s.wait_for("push button", "Options"))
    s.tap(s.wait_still("push button", "View Profile"))
    s.wait_until(lambda tree: tree.find("label", name),
                 f"{name}'s profile", 60)
    s.check_screen("a stranger's profile")
    s.quit()


def _stranger(s, demo):
    """A seeded member with a photo whom the program holds no record of (the grid's first page is in
    its store), none of A's favourites, who answers no chats by machine."""
    def known():
        store = s.store()
        if store is None:
            return None
        with store:
            held = {profile_id for (profile_id,) in store.execute("SELECT profileID FROM Profiles")}
        store.close()
        return held if len(held) > 10 else None
    held = s.wait_until(lambda tree: known(), "the grid's members in the store", 60)
    for number in range(1, 300):
        try:
            member = s.admin("GET", f"/members/{int(demo['profileId']) + number}")
        except OSError:  # past the last member
            break
        if not member["isAnswering"] and member["mediaHash"] and member["profileId"] not in held and \
                member["profileId"] not in demo["favorites"] and member["displayName"]:
            return member
    raise StepFailed("no seeded member the program has not met")


def _row_photo_box(row):
    """The middle of an inbox row's photo, at its left end."""
    x, y, _, height = row.extents()
    return int(x + 20), int(y + height / 4), int(height / 3), int(height / 3)


def _photo_at(s, box):
    """A drawn portrait there, not the placeholder's few flat colours."""
    pixels = s.x.pixels(*box)
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) > 100


def _row_of(tree, name):
    return next((row for row in rows(tree) if row.name == name), None)


HOUR = 3600 * 1000
YEAR_2100 = 4102444800000
# B's texts as they are sent, each with its clock's error (or a fixed date).
CLOCKS = [("First plain", None), ("An hour behind", -HOUR), ("Second plain", None), ("An hour ahead", HOUR),
          ("Third plain", None), ("Behind again", -HOUR)]
FROM_2100 = "Greetings from the year 2100"
PLAIN_LATER = "A plain hello, later"


def peer_clocks(s):
    """Members whose clocks are wrong write to A. B, in A's open chat: plain texts among ones dated an
    hour behind and an hour ahead, each arriving after the one before → the chat shows them in the
    order they arrived, and B's inbox row names the chat's last → C writes a text dated in the year
    2100, then D a plain one: D's row above C's → A's program quits and comes back (the store): the
    same rows in the same order, B's chat in arrival order → A signs out and in again (the service's
    list and the archive): the same again."""
    s.start(["--empty-inbox"])
    demo, _ = members(s)
    quiet = [member for member in (s.admin("GET", f"/members/{id}") for id in demo["favorites"])
             if not member["isAnswering"]]
    expect(len(quiet) >= 3, f"A has {len(quiet)} favourites who do not answer by machine, not three")
    b, c, d = quiet[:3]
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, b)
    texts = [text for text, _ in CLOCKS]
    for index, (text, error) in enumerate(CLOCKS):
        _send(s, b, demo, text, None if error is None else int(time.time() * 1000) + error)
        s.wait_until(lambda tree: len(chat_texts(tree)) > index, f"{text!r} in the chat", 60)
    s.wait_until(lambda tree: chat_texts(tree) == texts, "B's texts in the order they arrived", 30)
    s.check_screen("chat with a member whose clock is wrong")

    s.tap(s.wait_still("push button", "Back"))
    s.tap(s.wait_still("push button", "Back"))
    select_tab(s, INBOX_TAB)
    last = (b, texts[-1])
    _rows_read(s, [last])
    _send(s, c, demo, FROM_2100, YEAR_2100)
    _rows_read(s, [(c, FROM_2100), last])
    _send(s, d, demo, PLAIN_LATER)
    every = [(d, PLAIN_LATER), (c, FROM_2100), last]
    _rows_read(s, every)
    s.check_screen("inbox with a conversation dated in the year 2100")

    s.quit()
    s.launch()
    remembered_on_the_grid(s)
    select_tab(s, INBOX_TAB)
    _rows_read(s, every)
    _chat_reads(s, b, texts)

    select_tab(s, GRID_TAB)
    open_settings(s)
    log_out(s)
    signed_in(s, DEMO_EMAIL, first=False)
    select_tab(s, INBOX_TAB)
    _rows_read(s, every)
    _chat_reads(s, b, texts)
    s.quit()


def _send(s, sender, demo, text, timestamp=None):
    """The sender's text to A, dated `timestamp` (milliseconds) as the sender's clock would, or now."""
    body = {"to": demo["profileId"], "text": text}
    if timestamp is not None:
        body["timestamp"] = timestamp
    s.admin("POST", f"/members/{sender['profileId']}/messages", body)


def _rows_read(s, expected):
    """The inbox rows, once two readings agree, are these (writer, last text): top to bottom, the
    writers' conversations, each naming that text."""
    state = {"last": None}

    def read(tree):
        shown = rows(tree)
        reading = [(row.name, row.description, row.extents()) for row in shown]
        same = reading == state["last"]
        state["last"] = reading
        return same and len(shown) == len(expected) and all(
            row.name == writer["displayName"] and row.description.endswith(f"Message: {text}")
            for row, (writer, text) in zip(shown, expected))
    s.wait_until(read, f"the inbox rows {[(writer['displayName'], text) for writer, text in expected]}, at rest",
                 120)


def _chat_reads(s, peer, texts):
    """The peer's chat, opened from its inbox row: its texts in the order they arrived."""
    s.tap(s.wait_until(lambda tree: _row_of(tree, peer["displayName"]), f"{peer['displayName']}'s row", 60))
    s.wait_for("push button", "Options", 60)
    s.wait_until(lambda tree: chat_texts(tree) == texts, f"{peer['displayName']}'s texts in the order they arrived",
                 120)
    s.tap(s.wait_still("push button", "Back"))
