"""The chat screen, opened from the grid."""
import re
import time

from harness.waiting import StepFailed

from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, display_name, expect, sign_in, tiles,
                    wait_for_tiles)


def chat(s):
    """A double tap on the tile of a member who answers chats opens the chat with them; what they
    send arrives as a row; the member types and sends a text, a saved phrase, a picture from the
    pictures folder and the own position through the input bar and its panes, each answered; a
    place of theirs opens its map, their profile's chat button comes back to the chat; the edit screen
    of the saved phrases left by Escape as by its Cancel, then a saved phrase deleted there; blocking
    them, at once, goes back to the grid."""
    demo_id, peer = _in_a_chat_with_a_member_who_answers(s)
    s.wait_for(None, f"Online - {peer['displayName']}", 60)
    s.check_screen("chat")

    text = "Are you near the river?"
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "text", "text": text})
    s.wait_for("list item", f"Received message, {text}", 60)
    s.check_screen("chat with a message")

    # The member types and sends with the bar, and the member answers.
    said = "See you at the bridge"
    s.type_into(s.wait_for(None, "Message", 60), said)
    s.check_screen("chat with the keyboard")
    s.tap(s.wait_still("push button", "Send"))
    s.wait_until(lambda tree: _mine(tree, said), "the message sent", 60)
    s.wait_until(lambda tree: _answer_to(tree, said), "the member's answer", 60)
    s.check_screen("chat after sending")
    _lower_the_keyboard(s)

    # A place opens its map; one without a readable position says so and opens nothing.
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "map"})
    s.tap(s.wait_still("list item", "Received message, location", 60))
    s.wait_for(None, "Map", 60)
    s.check_screen("place")
    _tap_until(s, "Back", "Options")
    s.wait_for("push button", "Options", 60)
    s.admin("POST", f"/members/{peer['profileId']}/messages",
            {"to": demo_id, "type": "map", "position": False})
    s.wait_for("list item", "Received message, Location unavailable", 60)

    # The peer's profile from the options; its chat button comes back to this same chat.
    _tap_until(s, "Options", "View Profile")
    s.tap(s.wait_still("push button", "View Profile"))
    s.wait_for("push button", "Chat", 60)
    s.check_screen("the peer's profile")
    s.tap(s.wait_still("push button", "Chat"))
    s.wait_for("push button", "Options", 60)
    s.wait_for("list", "Messages", 60)

    # A saved phrase of the member's goes into the text, and is sent from there.
    phrase = s.admin("GET", f"/members/{demo_id}")["phrases"][0]["text"]
    s.tap(s.wait_for(None, "Saved Phrases"))
    chosen = s.wait_still(None, phrase, 60)
    s.check_screen("saved phrases pane")
    s.tap(chosen)
    s.tap(s.wait_still("push button", "Send"))
    s.wait_until(lambda tree: _mine(tree, phrase), "the phrase sent", 60)

    # A picture from the sandbox's pictures: uploaded, selected and sent; the member answers with a photo.
    s.tap(s.wait_for(None, "My Photos"))
    add = s.wait_still(None, "Add Image", 60)
    s.check_screen("photos pane")
    s.tap(add)
    s.tap(s.wait_still("push button", "Photo Library"))
    s.tap(s.wait_for(None, "1 Portrait", 60))
    send_photo = s.wait_still("push button", "Send single photo", 120)
    s.check_screen("photos pane with the new photo selected")
    s.tap(send_photo)
    s.wait_until(lambda tree: _mine(tree, "image"), "the photo sent", 60)
    s.wait_until(lambda tree: _last_row(tree) == "Received message, image", "the member's photo", 60)

    # The own position; the member answers with theirs.
    s.tap(s.wait_for(None, "Send Location"))
    send_position = s.wait_until(lambda tree: _enabled(tree.find("push button", "Send my location")),
                                 "the position to send", 60)
    s.check_screen("location pane")
    s.tap(send_position)
    s.wait_until(lambda tree: _mine(tree, "location"), "the position sent", 60)
    s.wait_until(lambda tree: _last_row(tree) == "Received message, location", "the member's position", 60)

    # A saved phrase deleted in the edit screen, which the pane's header opens once pulled into sight;
    # the service no longer lists it.
    s.tap(s.wait_for(None, "Saved Phrases"))
    phrases = s.wait_still("list", "Saved phrases", 60)
    x, y, width, height = phrases.extents()
    s.x.wheel_up(x + width / 2, y + height / 2, 5)
    # Escape leaves the edit screen as its Cancel does, deleting nothing.
    s.tap(s.wait_still("push button", "Edit Saved Phrases", 60))
    s.wait_still("push button", "Cancel", 60)
    s.check_screen("edit saved phrases")
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("push button", "Cancel") is None and tree.find("list", "Saved phrases"),
                 "Escape to close the edit screen", 60)
    s.tap(s.wait_still("push button", "Edit Saved Phrases", 60))
    s.wait_still("push button", "Cancel", 60)
    gone = s.admin("GET", f"/members/{demo_id}")["phrases"][1]["text"]
    s.tap(s.wait_until(lambda tree: _in_the_edit_screen(tree, gone), f"{gone} in the edit screen", 60))
    s.check_screen("edit saved phrases with a selection")
    s.tap(s.wait_until(lambda tree: _enabled(tree.find("push button", "Delete selected phrases")),
                       "Delete for the selection", 60))
    s.wait_until(lambda tree: tree.find("push button", "Cancel") is None, "the edit screen to close", 60)
    s.wait_until(lambda tree: gone not in [p["text"] for p in s.admin("GET", f"/members/{demo_id}")["phrases"]],
                 "the phrase deleted on the service", 60)
    s.tap(s.wait_for("push button", "Keyboard"))
    _lower_the_keyboard(s)

    # Blocking them, at once, goes back to the grid.
    _tap_until(s, "Options", "Block")
    s.tap(s.wait_still("push button", "Block"))
    s.wait_until(lambda tree: tree.find("push button", "Options") is None and len(tiles(tree)) >= 2,
                 "the grid again after the block", 60)
    blocked = s.admin("GET", f"/members/{demo_id}")["blocks"]
    expect(peer["profileId"] in blocked, f"the service does not list {peer['profileId']} as blocked: {blocked}")
    s.check_screen("grid after a block")
    s.quit()


def keys_before_the_tap(s):
    """A text typed in the chat and sent by a tap on Send, the program busy all along (stopped, as a
    starved main thread is): the window system holds the last keys and the tap in the order they
    were made, and the message sent holds every key, leaving the field empty → a second text the
    same way holds its own keys alone."""
    _in_a_chat_with_a_member_who_answers(s)
    for said in ("A says 007", "A says 008"):
        typed, late = said[:-3], said[-3:]
        field = s.wait_for(None, "Message", 60)
        s.type_into(field, typed)
        left, top, width, height = s.resting_extents(s.wait_for("push button", "Send", 60))
        with s.stopped():
            s.x.type(late)
            s.x.click(left + width / 2, top + height / 2)
        sent = s.wait_until(lambda tree: _mine(tree, said) or
                            (_mine(tree, typed) or _mine(tree, typed.strip())) and "cut", f"{said!r} sent", 60)
        expect(sent is True, f"the message went without its last keys: {typed.strip()!r} sent, not {said!r}")
        s.wait_until(lambda tree: field.text() == "", f"the field empty after {said!r} went", 30)
    s.check_screen("chat after texts typed while the program was busy")
    s.quit()


def _in_a_chat_with_a_member_who_answers(s):
    """Signs the demo member in and opens, by a double tap on the grid, the chat with a member who
    answers chats; the demo member's id and that member."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    wait_for_tiles(s, 4)
    peer, tile = s.wait_until(lambda tree: _answering_member_on_the_grid(s, tree, demo_id),
                              "the tile of a member who answers chats", 60)
    s.double_tap(tile)
    s.wait_for("push button", "Options", 60)
    return demo_id, peer


# What the sandbox's answering members say to a text.
_ANSWERS = ("Hey! Nice to hear from you.", "You said “{}”. Tell me more!", "Ha, I was just thinking about that.",
            "Sounds good to me.", "Sorry, busy right now. Later?")


def _mine(tree, content):
    """A row of the member's with that content, whatever its delivery state."""
    return any(node.role == "list item" and node.name.startswith("Your message, ") and
               node.name.endswith(f", {content}") for node in tree.walk())


def _tap_until(s, button, shown):
    """Taps a button of the navigation bar until what it opens shows: a status banner sliding over
    the bar at that moment (a page of older messages the archive did not answer in time) takes the
    tap instead."""
    def opened(tree):
        if tree.find(None, shown) is not None:
            return True
        node = tree.find("push button", button)
        if node is not None and node.enabled:
            x, y = node.centre()
            s.x.click_now_and_then(x, y, every=3)
        return False
    s.wait_until(opened, f"{shown} after {button}", 60)


def _lower_the_keyboard(s):
    """Drags the message list down over the keyboard, which follows the finger and goes. On a busy
    machine a drag can land while the list still settles (a row just added) and leave the keyboard
    up: the list is dragged again every few seconds until it has gone."""
    messages = s.wait_for("list", "Messages")
    dragged = [None]

    def gone(tree):
        if tree.find(None, "space") is None:
            return True
        if dragged[0] is None or time.monotonic() - dragged[0] >= 5:
            x, y, width, height = messages.extents()
            s.x.drag((x + width / 2, y + 80), (x + width / 2, y + height - 4), 30)
            dragged[0] = time.monotonic()
        return False

    s.wait_until(gone, "the keyboard to go", 60)
    s.wait_still("push button", "Keyboard")


def _in_the_edit_screen(tree, phrase):
    """The phrase's row in the edit screen, not the one of the pane it covers: the edit screen's
    list is the higher of the two."""
    lists = tree.find_all("list", "Saved phrases")
    return min(lists, key=lambda node: node.extents()[1]).find(None, phrase) if lists else None


def _last_row(tree):
    rows = [node.name for node in tree.walk() if node.role == "list item"]
    return rows[-1] if rows else None


def _enabled(node):
    return node if node is not None and node.enabled else None


def _answer_to(tree, said):
    names = {f"Received message, {answer.format(said)}" for answer in _ANSWERS}
    return any(node.role == "list item" and node.name in names for node in tree.walk())


def _answering_member_on_the_grid(s, tree, demo_id):
    """A member who answers chats (the seeded ones right after the demo member) whose name only one
    tile on screen carries, with that tile."""
    shown = tiles(tree)
    for profile_id in range(int(demo_id) + 1, int(demo_id) + 6):
        member = s.admin("GET", f"/members/{profile_id}")
        if not member or not member.get("isAnswering"):
            continue
        named = [node for node in shown if display_name(node) == member["displayName"]]
        if len(named) == 1:
            return member, named[0]
    return None


def photo_viewer_by_keys(s):
    """A member sends three photos → the Inbox tab → their conversation → the last photo tapped: the
    viewer reads "3 of 3" and its photo is heard by its place → Left, Page Up, Page Down, Right,
    Home, End and the wheel each page as a swipe does, the title and the photo's name following →
    Tab onto Back, and Left still pages → Escape: the chat again."""
    _photos_from_a_favourite(s, 3)
    photos = s.wait_until(lambda tree: (lambda found: found if len(found) >= 3 else None)(
        [node for node in tree.find_all("list item") if node.name == "Received message, image"]),
        "the three photos in the chat", 120)
    s.tap(max(photos, key=lambda node: node.extents()[1]))
    _viewer_at(s, 3, "the last photo tapped")
    s.check_screen("photo viewer")
    area = s.tree().find("image", re.compile(r"^Photo \d of 3$")).extents()
    steps = [("Left", 2), ("Page_Up", 1), ("Page_Down", 2), ("Right", 3), ("Home", 1), ("End", 3)]
    for key, place in steps:
        s.press_key(key)
        _viewer_at(s, place, f"{key} pressed")
    x, y = area[0] + area[2] / 2, area[1] + area[3] / 2
    s.x.wheel_up(x, y, 1)
    _viewer_at(s, 2, "the wheel turned up a notch")
    s.x.wheel_down(x, y, 1)
    _viewer_at(s, 3, "the wheel turned down a notch")
    s.tab_to("push button", "Back")
    s.press_key("Left")
    _viewer_at(s, 2, "Left pressed on Back")
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("push button", "Options") and not tree.find("label", re.compile(r"^\d of 3$")),
                 "Escape to go back to the chat", 60)
    s.quit()


def held_while_busy(s):
    """A member sends a photo → its chat → the photo held for a second while the program is busy
    (stopped, as a starved main thread is), which reads the press and the lift together: its menu
    shows, as for a press held as long by a program at rest, and the viewer a tap opens does not →
    Escape closes the menu → a tap opens the viewer."""
    _photos_from_a_favourite(s, 1)
    x, y = s.wait_still("list item", "Received message, image", 120).centre()
    with s.stopped():
        s.x.hold(x, y, 1.0)

    def viewer(tree):
        return tree.find("label", "1 of 1")

    def menu_alone(tree):
        if viewer(tree):
            raise StepFailed("the photo held for a second opened the viewer, as a tap does")
        return tree.find("push button", "Delete")
    s.wait_until(menu_alone, "the photo's menu after the hold", 60)
    s.check_screen("a photo's menu after a hold read late")
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("push button", "Delete") is None and tree.find("push button", "Options"),
                 "Escape to close the menu", 30)
    s.tap(s.wait_still("list item", "Received message, image", 60))
    s.wait_until(viewer, "the viewer after a tap", 60)
    s.quit()


def _photos_from_a_favourite(s, count):
    """Signs the demo member in; a favourite sends `count` photos → the Inbox tab → their
    conversation."""
    from .inbox import NEW_MESSAGES
    from .steps import inbox_rows
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    peer = s.admin("GET", "/members/" + demo["favorites"][0])
    for _ in range(count):
        s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "type": "image"})
    s.tap(s.wait_for("page tab", NEW_MESSAGES, 120))
    s.tap(s.wait_until(lambda tree: next((row for row in inbox_rows(tree) if row.name == peer["displayName"]), None),
                       f"{peer['displayName']}'s conversation", 120))


def _viewer_at(s, place, after):
    """Waits until the viewer's title reads the photo's place and its photo is heard by it."""
    s.wait_until(lambda tree: tree.find("label", f"{place} of 3") and tree.find("image", f"Photo {place} of 3") and
                 not [node for node in tree.find_all("image") if re.match(r"^Photo \d of 3$", node.name) and
                      node.name != f"Photo {place} of 3" and _within_window(node)],
                 f"the viewer at photo {place} of 3 after {after}", 30)


def _within_window(node):
    x, y, width, height = node.extents()
    frame = node
    while frame.parent is not None and frame.role != "frame":
        frame = frame.parent
    fx, fy, fwidth, fheight = frame.extents()
    return x < fx + fwidth and x + width > fx and width > 0
