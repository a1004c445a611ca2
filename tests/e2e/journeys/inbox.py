"""The inbox of a member with a long list of conversations, from the chat's catch-up after sign-in."""
import time

from harness.waiting import wait_until

from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, inbox_rows, sign_in, tab, wait_for_tiles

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
    s.tap(tab(s, "Favorites"))
    s.wait_until(lambda tree: "selected" in tree.find("page tab", "Favorites").states,
                 "the favourites tab to be selected")
    s.admin("POST", f"/members/{writer}/messages", {"to": demo["profileId"], "text": "Are you coming tonight?"})
    s.wait_for("page tab", NEW_MESSAGES, 120)
    s.tap(tab(s, NEW_MESSAGES))
    s.wait_until(lambda tree: rows(tree) and rows(tree)[0].description.endswith("Message: Are you coming tonight?"),
                 "the new message's conversation on top", 120)
    s.check_screen("inbox with a new message")

    last_page(s)
    s.quit()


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
    """A member writes → the Inbox tab → that conversation → its bubble held until the menu shows →
    Escape: the chat goes back to the inbox and its menu with it, at once → a tap on the row the menu
    lay over opens that chat again."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    text = "Are you coming tonight?"
    s.admin("POST", f"/members/{demo['favorites'][0]}/messages", {"to": demo["profileId"], "text": text})
    s.tap(s.wait_for("page tab", NEW_MESSAGES, 120))
    bubble = _opened(s, text)
    _held_until_menu(s, bubble)
    s.check_screen("a message's menu")

    s.press_key("Escape")
    s.wait_until(lambda tree: rows(tree) and not _menu(tree), "the inbox without the chat's menu", 30)
    s.wait_until(lambda tree: not tree.find("push button", "Options") and not _menu(tree),
                 "the chat to have slid away, without its menu", 30)
    s.check_screen("inbox once the chat has gone")
    row = s.wait_until(lambda tree: _top_row_ending(tree, text), "the conversation on top", 30)
    s.tap(row)
    s.wait_for("list item", f"Received message, {text}", 60)
    s.quit()


def _opened(s, text):
    """Taps the conversation on top until its chat shows the message: a conversation coming to the
    top just as the tap lands sends it to another chat, which is left again."""
    state = {"since": 0.0}

    def shown(tree):
        bubble = tree.find("list item", f"Received message, {text}")
        if bubble:
            return bubble
        if time.monotonic() - state["since"] < 5:
            return None
        back = tree.find("push button", "Back")
        row = _top_row_ending(tree, text)
        if tree.find("push button", "Options") and back:
            s.tap(back)
        elif row:
            s.tap(row)
        state["since"] = time.monotonic()
        return None
    return s.wait_until(shown, "the new message's conversation", 120)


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
