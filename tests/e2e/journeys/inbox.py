"""The inbox of a member with a long list of conversations, from the chat's catch-up after sign-in."""
import re
import time
from types import SimpleNamespace

from harness.waiting import StepFailed, wait_until

from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, inbox_rows, select_tab, sign_in, tab,
                    wait_for_tiles)

NEW_MESSAGES = "Inbox, New Messages"


def inbox(s):
    """Sixty more conversations than the demo member's own → sign-in → the Inbox button's badge from
    the chat's catch-up → the list, newest first → a member writes from the admin interface while the
    favourites show: the badge again and that conversation on top → scrolled down to the list's last
    conversation, beyond the first page."""
    s.start(["--demo-conversations", "60"])
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))

    s.wait_for("page tab", NEW_MESSAGES, 120)
    s.check_screen("grid with the inbox badge")
    s.tap(tab(s, NEW_MESSAGES))
    s.wait_for("page tab", "Inbox")
    first = s.wait_until(lambda tree: rows(tree), "the conversations of the inbox", 120)[0]
    expect(first.name not in ("", "Conversation"), f"the first row is named {first.name!r}, not by its peer")
    s.check_screen("inbox")

    writer = demo["favorites"][0]
    select_tab(s, "Favorites")
    s.admin("POST", f"/members/{writer}/messages", {"to": demo["profileId"], "text": "Are you coming tonight?"})
    s.wait_for("page tab", NEW_MESSAGES, 120)
    s.tap(tab(s, NEW_MESSAGES))
    s.wait_until(lambda tree: rows(tree) and rows(tree)[0].description.endswith("Message: Are you coming tonight?"),
                 "the new message's conversation on top", 120)
    s.check_screen("inbox with a new message")
    same_row_after_a_reload(s, writer, demo["profileId"])

    last_page(s)
    s.quit()


def same_row_after_a_reload(s, writer, demo_id):
    """The writer again, so the list takes its rows anew in the same order: the row object on top (what
    a screen reader reads, or a tap meant for that conversation finds) stays on top and reads the new
    message, never another conversation's."""
    top = rows(s.tree())[0]
    again = "I will keep you a seat."
    s.admin("POST", f"/members/{writer}/messages", {"to": demo_id, "text": again})

    def reread(tree):
        shown = rows(tree)
        held = [row for row in shown if row.object_path == top.object_path]
        expect(held and held[0] is shown[0] and held[0].name == top.name,
               f"the row that read {top.name}'s conversation on top now reads "
               f"{held[0].name + ', row ' + str(shown.index(held[0]) + 1) if held else 'nothing'}")
        return shown[0].description.endswith(f"Message: {again}")
    s.wait_until(reread, "the conversation on top to read the new message", 120)


def tab_bar_over_the_inbox(s):
    """Twenty members write → the Inbox tab → the list scrolled down with the wheel a notch at a
    time: wherever a row's unread badge lies under the translucent tab bar, the bar shows it only as
    a soft glow, beside the Inbox icon too, never crisp → at the list's end, with nothing but the
    list's ground beneath, no glow is left in the bar."""
    s.start(["--demo-conversations", "20"])
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    s.tap(s.wait_for("page tab", NEW_MESSAGES, 120))
    s.wait_until(lambda tree: len(_rows_at_rest(s)) >= 6, "the conversations of the inbox", 120)
    s.check_screen("inbox under the tab bar")
    left, bar_top, width, height = tab(s, "Inbox").extents()
    bar = (bar_top, bar_top + height)
    # The Inbox icon, 28 points wide in the middle of its tab, is left out of what is read.
    icon_right = left + width / 2 + 14
    strip = (bar[1] - 14, bar[1])

    under_strip = False
    for _ in range(60):
        shown = _rows_at_rest(s)
        badges = [_badge_box(row) for row in shown if _unread(row)]
        beneath = [box for box in badges if _overlaps(box, strip)]
        if beneath:
            under_strip = True
            columns = _beside(beneath[0], icon_right, 6)
            _until_bar_reads(s, columns, bar, lambda sharpest, reddest: sharpest < 20 and reddest >= 16,
                             "the badge beneath the bar's bottom to show only as a soft glow of itself")
        if _ends_above(shown[-1], bar):
            break
        # Not at the end, so the notch moves the list: a busy program may take a while to start.
        previous = [row.extents() for row in shown]
        s.x.wheel_down(left / 2, bar_top / 2, 1)
        s.wait_until(lambda tree: [row.extents() for row in rows(tree)] != previous,
                     "the list to move with the wheel's notch", 60)
    expect(under_strip, "no row's badge came under the bottom of the tab bar")
    s.check_screen("inbox at its end under the tab bar")
    last = _rows_at_rest(s)[-1]
    expect(_ends_above(last, bar), "the last row lies under the tab bar at the end")
    columns = _beside(_badge_box(last), icon_right, 12)
    _until_bar_reads(s, columns, bar, lambda sharpest, reddest: reddest < 10,
                     "no glow left in the tab bar with no badge beneath it")
    s.quit()


def _rows_at_rest(s):
    """The rows once the list stands still: the same extents at two readings."""
    state = {"last": None}

    def still(tree):
        shown = rows(tree)
        extents = [row.extents() for row in shown]
        if shown and extents == state["last"]:
            return shown
        state["last"] = extents
        return None
    return s.wait_until(still, "the inbox list to stand still", 60)


def _ends_above(row, bar):
    """Only the list's last row ends above the bar: any other has a row below it down to the
    window's bottom."""
    return row.extents()[1] + row.extents()[3] <= bar[0] + 1


def _unread(row):
    match = re.search(r"(\d+) unread messages", row.description)
    return match is not None and int(match.group(1)) > 0


def _badge_box(row):
    """Where a row's unread badge lies: (left, right, top, bottom), at the end of its second line."""
    x, y, width, _ = row.extents()
    right = x + width - 12
    return (right - 20, right, y + 48 - 10, y + 48 + 10)


def _overlaps(box, rows_span):
    return box[2] < rows_span[1] and box[3] > rows_span[0]


def _beside(box, icon_right, margin):
    """The columns of the badge and `margin` points about it, right of the Inbox icon."""
    return (max(box[0] - margin, icon_right + 3), box[1] + margin)


def _until_bar_reads(s, columns, bar, good, what):
    """Waits until the bar's box reads as `good` finds right (the bar follows what moved beneath
    it a frame or two later), saying what it read last when it never does."""
    seen = {}

    def reads(tree):
        seen.update(sharpest=_sharpest(s, columns, bar), reddest=_reddest(s, columns, bar))
        return good(seen["sharpest"], seen["reddest"])
    try:
        s.wait_until(reads, what, 30)
    except StepFailed as failure:
        raise StepFailed(f"{failure}: the bar at x {columns[0]:.0f}-{columns[1]:.0f} last read with its sharpest "
                         f"step {seen.get('sharpest')} and red over blue {seen.get('reddest')}") from None


def _pixels(s, columns, span):
    left, right = int(columns[0]), int(columns[1])
    top, bottom = int(span[0]), int(span[1])
    data = s.x.pixels(left, top, right - left, bottom - top)
    return right - left, bottom - top, data


def _reddest(s, columns, span):
    """How far red outweighs blue in the box: the badge's amber, seen through the dark bar."""
    width, height, data = _pixels(s, columns, span)
    return max(data[i] - data[i + 2] for i in range(0, len(data), 3))


def _sharpest(s, columns, span):
    """The largest step between neighbouring pixels of the box: a blur leaves only gentle ones."""
    width, height, data = _pixels(s, columns, span)

    def at(x, y):
        i = 3 * (y * width + x)
        return data[i:i + 3]

    def step(a, b):
        return sum(abs(a[c] - b[c]) for c in range(3))
    return max(max(step(at(x, y), at(x + 1, y)) if x + 1 < width else 0,
                   step(at(x, y), at(x, y + 1)) if y + 1 < height else 0)
               for y in range(height) for x in range(width))


def rows(tree):
    """The conversations shown, top to bottom."""
    return inbox_rows(tree)


def last_page(s):
    """Scrolls down with the wheel until the oldest conversation shows: the demo member's position,
    sent a day before the sixty, which only the second page brings."""
    x, y, width, height = rows(s.tree())[0].extents()

    def oldest_shown():
        if any(row.description.endswith("Message: Location") for row in rows(s.tree())):
            return True
        s.x.wheel_down(x + width / 2, 667 / 2, 6)
        return False

    wait_until(oldest_shown, "the oldest conversation, past the first page", 180)
    s.check_screen("inbox, its last page")


def menu_leaves_with_its_chat(s):
    """A member writes → the Inbox tab → that conversation → a reply sent → the reply's bubble held
    until its menu shows: the menu is heard by its name and nothing of the chat beneath (its bar, its
    messages, the field, the keys) is heard, Tab goes round the menu's items alone, a key typed reaches
    nothing beneath → Escape: the menu goes alone, the chat stays → Escape again: the chat goes back
    to the inbox → that conversation again, a bubble held, then Back tapped (a touch beside the menu
    goes on to what it touched): the chat goes back and its menu with it, at once → a tap on the row
    the menu lay over opens that chat again."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    text = "Are you coming tonight?"
    s.admin("POST", f"/members/{demo['favorites'][0]}/messages", {"to": demo["profileId"], "text": text})
    s.tap(s.wait_for("page tab", NEW_MESSAGES, 120))
    s.tap(s.wait_until(lambda tree: _top_row_ending(tree, text), "the new message's conversation on top", 120))
    s.wait_for("list item", f"Received message, {text}", 60)
    s.type_into(s.wait_for("text", "Message"), REPLY)
    s.tap(s.wait_for("push button", "Send"))
    # Its name follows its state (sent, then delivered): held by what stays.
    mine = re.compile(r"^Your message(, \w+)?, " + re.escape(REPLY) + "$")
    s.wait_for("list item", mine, 60)
    s.wait_until(lambda tree: _field_text(tree) == "", "the field to be emptied by the send", 30)

    _held_until_menu(s, SimpleNamespace(name=mine))
    _menu_alone(s, "message's menu")
    s.check_screen("a message's menu")
    # Round the menu's two items and on, never onto the chat beneath.
    passed, before = [], s.focused()
    for _ in range(4):
        s.press_key("Tab")
        before = s.wait_until(lambda tree: (lambda now: now if now and (before is None or now.path != before.path)
                                            else None)(s.focused(tree)), "the focus to move on", 30)
        passed.append(before)
    outside = [node.label() for node in passed if node.name not in MENU_ITEMS]
    expect(not outside, f"Tab goes from the menu onto what it covers: {[node.label() for node in passed]}")
    s.x.type("x")
    _menu_alone(s, "message's menu, a key typed")

    s.press_key("Escape")
    s.wait_until(lambda tree: not _menu(tree) and tree.find("push button", "Options"),
                 "Escape to close the menu alone, the chat still shown", 30)
    expect(_field_text(s.tree()) == "", "a key typed over the menu reached the field beneath it")
    s.check_screen("chat once its menu has gone")
    s.press_key("Escape")
    s.wait_until(lambda tree: rows(tree) and not tree.find("push button", "Options"),
                 "a second Escape to take the chat back to the inbox", 30)

    # A touch beside the menu goes on to what it touched: Back takes the chat away, its menu with it.
    s.tap(s.wait_until(lambda tree: _top_row_ending(tree, REPLY), "the conversation on top", 30))
    bubble = s.wait_for("list item", f"Received message, {text}", 60)
    back = s.wait_still("push button", "Back", 30)
    _held_until_menu(s, bubble)
    s.x.click(*back.centre())
    s.wait_until(lambda tree: rows(tree) and not _menu(tree), "the inbox without the chat's menu", 30)
    s.wait_until(lambda tree: not tree.find("push button", "Options") and not _menu(tree),
                 "the chat to have slid away, without its menu", 30)
    s.check_screen("inbox once the chat has gone")
    row = s.wait_until(lambda tree: _top_row_ending(tree, REPLY), "the conversation on top", 30)
    s.tap(row)
    s.wait_for("list item", f"Received message, {text}", 60)
    s.quit()


# The demo member's reply, whose bubble's menu offers both items.
REPLY = "Yes, at nine"
MENU_ITEMS = {"Delete", "Add to saved phrases"}


def _menu_alone(s, screen):
    """The menu, heard by its name, and nothing of what it covers: no object outside it is heard."""
    def alone(tree):
        menu = tree.find("popup menu")
        if menu is None or not _menu(tree):
            return None
        inside = set(node.path for node in menu.walk())
        beneath = [node.label() for node in tree.walk() if node.showing and node.name and
                   node.path not in inside and node.role not in ("application", "frame")]
        expect(not beneath, f"under the {screen}, a screen reader still hears {beneath}")
        expect(menu.name, "the menu has no name")
        return menu
    return s.wait_until(alone, f"the {screen}", 30)


def _field_text(tree):
    field = tree.find("text", "Message")
    return field.text() if field else None


def _top_row_ending(tree, text):
    shown = rows(tree)
    return shown[0] if shown and shown[0].description.endswith(f"Message: {text}") else None


def _menu(tree):
    return tree.find("push button", "Delete") or tree.find("push button", "Add to saved phrases")


def _held_until_menu(s, bubble):
    """Holds the bubble down until its menu shows, then lets go; a hold that a settling list cancelled
    is made again."""
    state = {"since": None}

    def shown(tree):
        if _menu(tree):
            s.x.release()
            return True
        if state["since"] is None or time.monotonic() - state["since"] > 10:
            if state["since"] is not None:
                s.x.release()
            s.x.press(*s.wait_still("list item", bubble.name).centre())
            state["since"] = time.monotonic()
        return False
    s.wait_until(shown, "the message's menu", 60)

