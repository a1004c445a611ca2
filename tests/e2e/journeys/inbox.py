"""The inbox of a member with a long list of conversations, from the chat's catch-up after sign-in."""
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
