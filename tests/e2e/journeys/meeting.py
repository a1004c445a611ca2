"""Two members meet: A (the demo member) finds B (a seeded member near A) on the grid, and they chat;
then A deletes, B reports and A blocks and unblocks, each in a tovrin program of its own."""
import time

from harness.waiting import StepFailed

from .account import remembered_on_the_grid
from .chat import _lower_the_keyboard, _mine, _tap_until
from .inbox import NEW_MESSAGES, rows
from .members import back_to_grid, enabled, members, open_chat, profile_details, signed_in
from .profile import favourite, report_with_a_comment
from .settings import back_until_grid, open_settings, scrolled_to, unblock_all
from .steps import DEMO_EMAIL, GRID_TAB, INBOX_TAB, display_name, expect, notice, tab, tiles

MINE = "Your message"
RECEIVED = "Received message"
# What a row of the member's own says before its content: no mark, or the mark it carries.
MARKS = {f"{MINE}, delivered, ": "Delivered", f"{MINE}, sent, ": "Sent", f"{MINE}, not sent, ": "failed",
         f"{MINE}, ": None}
ORDER = [None, "Sent", "Delivered"]
FAVOURITE = ", favorite"


def meeting(s):
    """B signs in (and so stands where A is) → A signs in, finds B's tile on the grid, opens B's
    profile (photo, name, attributes) and favourites B: B's tile marked, A's favourites list B → the
    chat from B's profile: a text, a photo from the pictures folder and the own position through the
    bar, the newest row's mark read as it changes → B's Inbox tab badge rises; B opens the
    conversation: the three in order, the photo and the map row → B answers with a saved phrase: A
    sees it live and "Delivered" on the newest of A's rows alone → each program's memory."""
    s.start(["--empty-inbox"])
    a, b = s.programs[0], s.add_program("B")
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    peer = _stranger(s, demo)
    a.launch()
    b.launch()
    signed_in(b, peer["email"])
    b.wait_for("page tab", "Inbox", 60)
    signed_in(a, DEMO_EMAIL)

    # B stands where A is: the nearest tile of that name is B's.
    a.tap(a.wait_until(lambda tree: _tile(tree, peer["displayName"]), "B's tile on A's grid", 120))
    a.wait_for("push button", "User is not a favorite", 60)
    a.wait_still("image", "User's profile photo", 60)
    a.check_screen("B's profile")
    expect(favourite(a, demo["profileId"]) == peer["profileId"], "A favourited someone else than B")
    details = profile_details(a)
    expect(details["name"] == peer["displayName"], f"B's profile is named {details['name']!r}")
    expect(details["attributes"], "B's profile shows no attributes")
    a.check_screen("B's profile details")
    back_to_grid(a)
    a.wait_until(lambda tree: FAVOURITE in getattr(_tile(tree, peer["displayName"]), "name", ""),
                 "B's tile marked as a favourite", 60)
    a.check_screen("grid with B a favourite")
    open_chat(a, peer)
    a.check_screen("chat with B")

    marks = NewestMark()
    text = "Hello from across the street"
    a.type_into(a.wait_for(None, "Message", 60), text)
    a.tap(a.wait_still("push button", "Send"))
    a.wait_until(lambda tree: marks.read(tree) and _mine(tree, text), "the text sent", 60)
    send_a_photo(a, marks)
    send_the_position(a, marks)
    a.check_screen("chat after sending")

    b.wait_for("page tab", NEW_MESSAGES, 120)
    b.check_screen("grid with the inbox badge")
    b.tap(tab(b, NEW_MESSAGES))
    b.tap(b.wait_until(lambda tree: _conversation_with(tree, demo), "A's conversation in B's inbox", 120))
    sent = [f"{RECEIVED}, {text}", f"{RECEIVED}, image", f"{RECEIVED}, location"]
    _read_in_order(b, sent, "A's three messages")
    b.wait_until(lambda tree: _photo_shown(b, tree), "A's photo in its row", 60)
    b.check_screen("chat with A's messages")

    phrase = peer["phrases"][0]["text"]
    b.tap(b.wait_for(None, "Saved Phrases", 60))
    b.tap(b.wait_still(None, phrase, 60))
    b.tap(b.wait_still("push button", "Send"))
    b.wait_until(lambda tree: _mine(tree, phrase), "B's phrase sent", 60)
    b.check_screen("chat after answering")

    a.wait_until(lambda tree: marks.read(tree) and tree.find("list item", f"{RECEIVED}, {phrase}"),
                 "B's answer in A's chat", 120)
    a.wait_until(lambda tree: _delivered_on_newest_alone(marks.read(tree)), "Delivered on A's newest row alone", 120)
    print(f"e2e: the marks of A's newest row as they changed: {marks.seen}", flush=True)
    marks.check()
    a.check_screen("chat with B's answer")
    s.print_memory("after the meeting, each with the grid and a chat open")
    a.quit()
    b.quit()


def deleting_and_blocking(s):
    """A and B have talked (four texts in turn) → A deletes one of A's texts in the chat: gone, also
    after A's relaunch, and marked deleted in A's store file → B's chat still shows it → B reports
    A with a comment (the admin interface lists the report) → A blocks B from the chat: B leaves A's
    grid, favourites and inbox → B writes again from B's chat: nothing reaches A, while another
    member's text does, and B's chat keeps B's text marked not sent → unblock all in A's settings:
    B's tile is back on the grid, and not among the favourites, which the service dropped with the
    block, and B's conversation is back in A's inbox with B's later text, which never reached A over
    the chat (A's store holds it only as the conversation list's last message)."""
    s.start(["--empty-inbox"])
    a, b = s.programs[0], s.add_program("B")
    demo, peer = members(s)
    history = [f"Message {number} of 4" for number in range(1, 5)]
    s.admin("POST", f"/members/{demo['profileId']}/history", {"with": peer["profileId"], "count": len(history)})
    a.launch()
    b.launch()
    signed_in(b, peer["email"])
    signed_in(a, DEMO_EMAIL)
    # B's tile and any namesake's: the block takes B's away.
    namesakes = a.wait_until(lambda tree: _named(tree, peer), "B's tile on A's grid", 120)

    open_chat(a, peer)
    a.wait_until(lambda tree: _texts(tree) == history, "the four texts in order", 120)
    deleted = history[2]
    expect(a.tree().find("list item", lambda name: _content(name) == deleted and name.startswith(MINE)),
           f"{deleted!r} is not one of A's messages")
    delete_message(a, deleted)
    kept = [text for text in history if text != deleted]
    a.wait_until(lambda tree: _texts(tree) == kept, "the other three texts in A's chat", 60)
    a.check_screen("chat after a deletion")

    a.quit()
    expect(_stored_deletions(a, peer, deleted) == [True], f"A's store does not hold {deleted!r} as deleted")
    a.launch()
    remembered_on_the_grid(a)
    open_chat(a, peer)
    a.wait_until(lambda tree: _texts(tree) == kept, f"the chat without {deleted!r} after a relaunch", 120)
    a.check_screen("chat after a relaunch")

    b.tap(tab(b, INBOX_TAB))
    b.tap(b.wait_until(lambda tree: _conversation_with(tree, demo), "A's conversation in B's inbox", 120))
    b.wait_until(lambda tree: _texts(tree) == history, "B's chat with all four texts", 120)
    b.check_screen("chat with the message A deleted")
    _tap_until(b, "Options", "View Profile")
    b.tap(b.wait_still("push button", "View Profile"))
    b.wait_for("push button", "Chat", 60)
    report_with_a_comment(b, peer["profileId"], demo["profileId"])
    b.wait_until(lambda tree: not tree.find(None, "Thank you for your report."), "the banner to go", 60)
    b.tap(b.wait_still("push button", "Chat"))
    b.wait_for("push button", "Options", 60)

    # A blocks B from the chat: back on the favourites, where the chat was opened from, without B
    # there, on the grid or in the inbox.
    _tap_until(a, "Options", "Block")
    a.tap(a.wait_still("push button", "Block"))
    a.wait_until(lambda tree: not tree.find("push button", "Options") and tree.find("page tab", GRID_TAB),
                 "the tabs after the block", 60)
    expect(peer["profileId"] in s.admin("GET", "/members/" + demo["profileId"])["blocks"],
           "the service does not list B among A's blocks")
    a.wait_until(lambda tree: "selected" in tree.find("page tab", "Favorites").states and tiles(tree) and
                 not any(display_name(node) == peer["displayName"] for node in tiles(tree)),
                 "A's favourites without B", 60)
    a.check_screen("favourites after blocking B")
    a.tap(tab(a, GRID_TAB))
    a.wait_until(lambda tree: "selected" in tree.find("page tab", GRID_TAB).states and
                 _named(tree, peer) == namesakes - 1, "A's grid without B", 60)
    a.check_screen("grid after blocking B")
    a.tap(tab(a, INBOX_TAB))
    a.wait_until(lambda tree: "selected" in tree.find("page tab", INBOX_TAB).states and
                 not _conversation_with(tree, peer), "A's inbox without B's conversation", 60)

    # B writes again from the chat still open (B's program, told of the block, keeps its text marked
    # not sent). Another member's text, sent after it, reaches A; B's does not.
    later = "Why did you go quiet?"
    field = b.wait_for(None, "Message", 60)
    b.type_into(field, later)
    b.tap(b.wait_still("push button", "Send"))
    b.wait_until(lambda tree: not (tree.find(None, "Message").text() or "").strip(), "B's text to go out", 60)
    b.wait_until(lambda tree: any(_content(row.name) == later and _mark_of(row.name) == "failed"
                                  for row in _own_rows(tree)), "B's text marked not sent in B's chat", 60)
    writer = next(id for id in demo["favorites"] if id != peer["profileId"])
    s.admin("POST", f"/members/{writer}/messages", {"to": demo["profileId"], "text": "Still around?"})
    a.wait_until(lambda tree: any(row.description.endswith("Message: Still around?") for row in rows(tree)),
                 "another member's text in A's inbox", 120)
    tree = a.tree()
    expect(not _conversation_with(tree, peer), "B's conversation came back into A's inbox")
    expect(not any(later in node.name or later in node.description for node in tree.walk()),
           "B's later text reached A's window")
    a.check_screen("inbox with B blocked")

    a.tap(tab(a, GRID_TAB))
    open_settings(a)
    unblock_all(a)
    back_until_grid(a)
    a.wait_until(lambda tree: _named(tree, peer) == namesakes, "B's tile back on A's grid", 120)
    a.check_screen("grid after unblocking")
    a.tap(tab(a, "Favorites"))
    a.wait_until(lambda tree: "selected" in tree.find("page tab", "Favorites").states and tiles(tree),
                 "A's favourites", 60)
    # The grid asks the service again after the unblock; a tile of B's would have come with it.
    expect(not any(display_name(node) == peer["displayName"] for node in tiles(a.tree())),
           "B is among A's favourites after the unblock, though the service dropped the favourite")
    expect(peer["profileId"] not in s.admin("GET", "/members/" + demo["profileId"])["favorites"],
           "the service lists B among A's favourites")
    # The conversations are read again after the unblock: the service lists B's with B's later text.
    a.tap(tab(a, INBOX_TAB))
    a.wait_until(lambda tree: "selected" in tree.find("page tab", INBOX_TAB).states and
                 (row := _conversation_with(tree, peer)) is not None and row.description.endswith(f"Message: {later}"),
                 "B's conversation back in A's inbox", 120)
    a.check_screen("inbox after unblocking")
    a.quit()
    b.quit()
    expect(_stored_texts(a, later, over_the_chat=True) == [], "B's text sent while B was blocked reached A")


class NewestMark:
    """The mark of the member's newest row, noted each time a reading finds it changed: (content,
    mark) in the order seen."""

    def __init__(self):
        self.seen = []

    def read(self, tree):
        """Notes the newest row's mark; answers the marks of all the member's rows, oldest first."""
        own = _own_rows(tree)
        if own:
            newest = (_content(own[-1].name), _mark_of(own[-1].name))
            # A reading taken while the list scrolls to a new row can end on an older one, which
            # no longer carries a mark: a row a newer one followed is not noted as the newest again.
            followed = [content for content, _ in self.seen]
            if newest[0] in followed and followed[-1] != newest[0]:
                return [_mark_of(row.name) for row in own]
            if not self.seen or self.seen[-1] != newest:
                self.seen.append(newest)
        return [_mark_of(row.name) for row in own]

    def check(self):
        """Each message's mark moved forward only, never back, and none failed."""
        expect(all(mark in ORDER for _, mark in self.seen), f"a message failed to go out: {self.seen}")
        for content in dict.fromkeys(content for content, _ in self.seen):
            order = [ORDER.index(mark) for shown, mark in self.seen if shown == content]
            expect(order == sorted(order), f"the mark of {content!r} went back: {self.seen}")


def _delivered_on_newest_alone(marks):
    """Of the member's rows on screen, the newest marked "Delivered" and none other marked."""
    return bool(marks) and marks[-1] == "Delivered" and not any(marks[:-1])


def send_a_photo(s, marks):
    """A picture from the pictures folder, through the bar's photos pane."""
    s.tap(s.wait_for(None, "My Photos"))
    s.tap(s.wait_still(None, "Add Image", 60))
    s.tap(s.wait_still("push button", "Photo Library"))
    s.tap(s.wait_for(None, "1 Portrait", 60))
    s.tap(s.wait_still("push button", "Send single photo", 120))
    s.wait_until(lambda tree: marks.read(tree) and _mine(tree, "image"), "the photo sent", 120)


def send_the_position(s, marks):
    s.tap(s.wait_for(None, "Send Location"))
    send = s.wait_until(lambda tree: enabled(tree.find("push button", "Send my location")), "the position", 60)
    s.tap(send)
    s.wait_until(lambda tree: marks.read(tree) and _mine(tree, "location"), "the position sent", 60)
    _lower_the_keyboard(s)


def delete_message(s, text):
    """A long press on the row brings the row's menu; its Delete takes the row away. The list may
    still move as it settles (an older page found missing takes the loading row away), and a scroll
    hides the menu: then the row is pressed again. While the menu shows, it covers the chat, whose
    rows are heard again once it has gone. A reading of the tree is not one instant: one that began
    before the menu came can end with the window's layers read without it and the rows covered by
    it, so the row counts as gone only from a reading that hears the chat's other rows, and never
    while the press is held."""
    state = {"step": "idle", "since": 0.0, "audited": False}

    def step(name):
        state.update(step=name, since=time.monotonic())

    def gone(tree):
        row = tree.find("list item", lambda name: name.startswith(MINE) and _content(name) == text)
        menu = tree.find("push button", "Delete")
        if row is None and menu is None and state["step"] != "pressing" and _texts(tree):
            return True
        waited = time.monotonic() - state["since"]
        if state["step"] == "idle":
            if row is None:
                step("menu")
                return False
            s.x.press(*row.centre())
            step("pressing")
        elif state["step"] == "pressing" and (menu or waited > 10):
            s.x.release()
            step("menu" if menu else "idle")
        elif state["step"] == "menu":
            if menu and not state["audited"]:
                s.check_screen("a message's menu")
                state["audited"] = True
            if menu:
                s.tap(s.tree().find("push button", "Delete") or menu)
                step("tapped")
            else:
                step("idle")
        elif state["step"] == "tapped" and waited > 5:
            step("idle")
        return False
    s.wait_until(gone, f"{text!r} to leave the chat", 120)


def _stranger(s, demo):
    """The first seeded member after A who is none of A's favourites, answers no chats by machine, and
    has a photo: B, whom A favourites."""
    for number in range(1, 40):
        member = s.admin("GET", f"/members/{int(demo['profileId']) + number}")
        if not member["isAnswering"] and member["mediaHash"] and member["profileId"] not in demo["favorites"]:
            return member
    raise StepFailed("no seeded member to meet")


def _tile(tree, name):
    """The nearest tile of that name, after the own one."""
    return next((node for node in tiles(tree)[1:] if display_name(node) == name), None)


def _named(tree, member):
    """How many tiles after the own one carry the member's name."""
    return sum(display_name(node) == member["displayName"] for node in tiles(tree)[1:])


def _conversation_with(tree, member):
    return next((row for row in rows(tree) if row.name == member["displayName"]), None)


def _rows(tree):
    """The chat's message rows, top to bottom."""
    shown = [node for node in tree.find_all("list item") if node.name.startswith((MINE, RECEIVED))]
    return sorted(shown, key=lambda node: node.extents()[1])


def _own_rows(tree):
    return [row for row in _rows(tree) if row.name.startswith(MINE)]


def _mark_of(name):
    return next(mark for prefix, mark in MARKS.items() if name.startswith(prefix))


def _content(name):
    for prefix in (*MARKS, f"{RECEIVED}, "):
        if name.startswith(prefix):
            return name[len(prefix):]
    return None


def _texts(tree):
    return [_content(row.name) for row in _rows(tree)]


def _read_in_order(s, expected, what):
    """Reads the chat's rows as a member does: those on screen once the newest rests at the foot,
    then, while the oldest is not among them (a short phone), those above, the list wheeled up a
    notch at a time; each reading rests where the wheel took the rows and runs on from the one
    before without a gap. The rows read, top to bottom, are `expected` (each a name of its own),
    each once."""
    last = {"reading": None}

    def rested(tree, moved_from=None):
        reading = [(node.extents()[1], node.name) for node in _rows(tree)]
        same = reading and reading == last["reading"]
        last["reading"] = reading
        return reading if same and reading != moved_from else None

    def newest_at_the_foot(tree):
        reading = rested(tree)
        names = [name for _, name in reading or []]
        return reading if names and names == expected[-len(names):] else None
    reading = s.wait_until(newest_at_the_foot, f"{what}, the newest at the foot, to rest", 120)
    read = [name for _, name in reading]
    steps = 0
    while read[0] != expected[0]:
        steps += 1
        x, y, width, height = s.tree().find("list", "Messages").extents()
        s.x.wheel_up(x + width / 2, y + height / 2, 1)
        reading = s.wait_until(lambda tree: rested(tree, reading), f"{what}: the rows to move down and rest", 60)
        above = [name for _, name in reading]
        joined = above.index(read[0]) if read[0] in above else None
        expect(joined is not None and above[joined:] == read[:len(above) - joined],
               f"{what}: a wheel step up read {above}, which does not run on into {read}")
        read = above[:joined] + read
    expect(read == expected, f"{what} read top to bottom: {read}, not {expected}")
    print(f"e2e: {what} read in order, {steps} wheel steps up from the foot", flush=True)


def _photo_shown(s, tree):
    """The received photo's row shows a picture: more than the one colour of a bubble."""
    row = next((node for node in _rows(tree) if node.name == f"{RECEIVED}, image"), None)
    if row is None:
        return False
    x, y, width, height = (int(value) for value in row.extents())
    pixels = s.x.pixels(x + width // 8, y + height // 4, width // 2, height // 2)
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) > 50


def _stored_deletions(program, peer, text):
    """Whether each stored message of that text is marked deleted."""
    store = program.store()
    expect(store is not None, "no store file")
    with store:
        found = [bool(deleted) for (deleted,) in store.execute(
            "SELECT EXISTS (SELECT 1 FROM ChatMessageDeletions d WHERE d.messageID = m.messageID) "
            "FROM ChatMessages m WHERE m.exchangedWithProfileID = ? AND m.text = ?", (peer["profileId"], text))]
    store.close()
    return found


def _stored_texts(program, text, over_the_chat=False):
    """The ids of the stored messages with that text; with `over_the_chat`, only those the chat
    connection brought (not a conversation list's last message)."""
    store = program.store()
    expect(store is not None, "no store file")
    query = "SELECT messageID FROM ChatMessages WHERE text = ?" + (" AND didReceiveFromXMPP = 1" if over_the_chat else "")
    with store:
        found = [row for (row,) in store.execute(query, (text,))]
    store.close()
    return found
