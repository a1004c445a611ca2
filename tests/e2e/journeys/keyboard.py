"""The main path by the hardware keyboard alone, then by the accessibility tree alone; a new member's
way from the sign-in screen to a chat by the keys alone."""
import os
import re

from .steps import (DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, display_name, expect, field_described, inbox_rows,
                    tiles)

SAID_BY_KEYS = "Typed with the keys"
SAID_BY_TREE = "Written through the tree"


def keyboard(s):
    """With no pointer at all: Tab to the e-mail field, the password, Return signs in → Tab to
    "Allow While Using App", Space → Tab to a member's tile, Space: the profile → Tab to Chat,
    Space → Tab to the message field, a text typed, Tab out of it to Send, Return: the text sent
    without a tab → Escape twice at once, the second during the first one's slide: back on the
    grid → Tab to the Inbox tab, Space → the Cascade tab, the own tile, Settings. After every Tab
    the tree shows the focus on the next object, and each screen is audited. Then the same path's
    second half with the tree's actions alone, no key and no pointer: Press on tiles, buttons and
    tabs, the message set through the editable text."""
    s.start()
    s.launch()
    s.wait_for("push button", "Log In", 120)
    s.check_screen("sign-in")
    s.tab_to("text", _described(s, "Email"))
    s.x.type(DEMO_EMAIL)
    s.session.secrets.append(PASSWORD)
    s.tab_to("password text", None, most=1)
    s.x.type(PASSWORD)
    s.press_key("Return")
    _location_allowed_by_keys(s, "grid")
    # The own tile comes first; the third is another member's.
    member = tiles(s.tree())[2]
    s.tab_to(member.role, member.name)
    s.press_key("space")

    s.wait_still("push button", "User is not a favorite", 60)
    s.check_screen("a member's profile")
    _send_by_keys(s, SAID_BY_KEYS, "Return", "chat")
    # Escape goes back where a back button would: twice at once, the second while the chat still
    # slides away, it goes back from the profile the chat came from too.
    s.press_key("Escape", "Escape")
    s.wait_until(lambda tree: len(tiles(tree)) >= 4 and not tree.find("push button", "User is not a favorite"),
                 "the grid again after two quick Escapes", 60)

    s.tab_to("page tab", INBOX_TAB)
    s.press_key("space")
    s.wait_until(inbox_rows, "the inbox's conversations", 60)
    s.check_screen("inbox")
    s.tab_to("page tab", GRID_TAB, backwards=True)
    s.press_key("space")
    own = display_name(s.wait_until(lambda tree: tiles(tree), "the own tile", 60)[0])
    s.tab_to("list item", lambda name: name.startswith(f"{own}, "))
    s.press_key("Return")
    # Keys wait for the screen they are meant for, as a person's eyes do.
    s.wait_still("push button", "Settings", 60)
    s.tab_to("push button", "Settings")
    s.press_key("space")
    s.wait_for("check box", "Show distance", 60)
    s.check_screen("settings")
    s.press_key("Escape")
    s.wait_still("push button", "Edit Profile", 60)
    s.press_key("Escape")
    s.wait_until(lambda tree: len(tiles(tree)) >= 4, "the grid again", 60)

    by_the_tree_alone(s)
    s.quit()


def by_the_tree_alone(s):
    """A tile, Chat, the message, Send, Back twice, the Inbox tab, the Cascade tab, the own tile and
    Settings, each by the tree's Press or editable text."""
    member = tiles(s.tree())[3]
    member.do_action("Press")
    s.wait_for("push button", "User is not a favorite", 60)
    s.wait_for("push button", "Chat", 60).do_action("Press")
    field = s.wait_for(None, "Message", 60)
    field.set_text(SAID_BY_TREE)
    s.wait_for("push button", "Send", 60).do_action("Press")
    s.wait_for("list item", re.compile(re.escape(SAID_BY_TREE)), 60)
    s.check_screen("chat by the tree")
    s.wait_for("push button", "Back", 60).do_action("Press")
    s.wait_for("push button", "Chat", 60)
    s.wait_for("push button", "Back", 60).do_action("Press")
    s.wait_until(lambda tree: len(tiles(tree)) >= 4, "the grid again", 60)
    s.wait_for("page tab", INBOX_TAB, 60).do_action("Press")
    s.wait_until(inbox_rows, "the inbox's conversations", 60)
    s.wait_for("page tab", GRID_TAB, 60).do_action("Press")
    s.wait_until(lambda tree: tiles(tree), "the own tile", 60)[0].do_action("Press")
    s.wait_for("push button", "Settings", 60).do_action("Press")
    s.wait_for("check box", "Show distance", 60)
    s.check_screen("settings by the tree")


KEYS_NAME = "Keys Only"
KEYS_ABOUT = ("Written by the keys.", "No tab typed.")
KEYS_MESSAGE = "Sent by the keys"
BIRTH_YEAR = "1990"


def keys_alone(s):
    """A new member, by the keys alone, no pointer at all: Tab to "New here? Join", Space → the
    sign-up form: each field typed and left by Tab for the next; a date typed into Date of Birth
    does not enter it; Tab onto the Month wheel, an arrow turns it, Tab to Day and Year, Home and
    Page Up turn the year to 1990, which the field then says; Tab to the offers and the terms, Space
    ticks the terms, Tab to Create Account, Return → Tab to "Allow While Using App", Space → the
    grid: Tab to the own tile, Return → Edit Profile, Space → My Name typed and left by Tab for
    About Me, two lines typed (Return between), Tab out, Shift+Tab back to Save, Space: the service
    keeps both without a tab → Escape: the grid → a member's tile, Space → favourite, Space → Chat,
    Space → the message field, a text, Tab to Send, Space: the service took the text without a
    tab."""
    email = f"keys{os.getpid()}@tovrin.test"
    password = "keys-password"
    s.start()
    s.session.secrets.append(password)
    s.launch()
    s.wait_for("push button", "Log In", 120)
    s.check_screen("sign-in")
    s.tab_to("push button", "New here? Join")
    s.press_key("space")
    s.wait_still("push button", "Create Account", 60)
    s.check_screen("sign-up")

    s.tab_to("text", _described(s, "Email"))
    s.x.type(email)
    s.tab_to("password text", "Password", most=1)
    s.x.type(password)
    s.tab_to("password text", "Confirm password", most=1)
    s.x.type(password)
    s.tab_to("text", "Date of Birth", most=1)
    s.wait_for("spin button", "Year", 60)
    s.x.type("01/15/1990")
    month = s.tab_to("spin button", "Month", most=1)
    # The keys typed before the Tab came first: none entered the field.
    date = field_described(s.tree(), "Date of Birth")
    expect(date is not None and not date.text(), f"the typed date entered the field: {date and date.text()!r}")
    s.check_screen("sign-up, date of birth by the keys")
    # Up turns the wheel to the next month, Down to the one before (December is the last).
    before = month.text()
    arrow = "Down" if before == "December" else "Up"
    s.press_key(arrow)
    s.wait_until(lambda tree: (lambda now: now is not None and now.text() != before)(
        tree.find("spin button", "Month")), f"{arrow} to turn the Month wheel on from {before}", 30)
    s.tab_to("spin button", "Day", most=1)
    s.tab_to("spin button", "Year", most=1)
    s.press_key("Home")
    s.press_key(*["Prior"] * 18)
    s.wait_until(lambda tree: (lambda year, field: year is not None and year.text() == BIRTH_YEAR and
                               field is not None and (field.text() or "").endswith("/" + BIRTH_YEAR))(
        tree.find("spin button", "Year"), field_described(tree, "Date of Birth")),
        f"the Year wheel and the date field to say {BIRTH_YEAR}", 30)
    s.tab_to("check box", "Send me occasional emails regarding my account, subscription and special offers",
             most=1)
    terms = s.tab_to("check box", "I accept the Terms of Service", most=1)
    expect("checked" not in terms.states, "the terms start accepted")
    s.press_key("space")
    s.wait_until(lambda tree: "checked" in tree.find("check box", "I accept the Terms of Service").states,
                 "Space to accept the terms", 30)
    s.tab_to("push button", "Create Account", most=1)
    s.press_key("Return")
    _location_allowed_by_keys(s, "grid of a member joined by the keys")
    member_id = s.member_id(email)
    expect(member_id, f"the sandbox has no member {email}")

    own = tiles(s.tree())[0]
    s.tab_to(own.role, own.name)
    s.press_key("Return")
    s.wait_still("push button", "Edit Profile", 60)
    s.tab_to("push button", "Edit Profile")
    s.press_key("space")
    s.wait_for("push button", "Save", 60)
    s.wait_still("push button", "Back", 60)
    s.check_screen("profile editor by the keys")
    s.tab_to(None, lambda name: name.startswith("My Name"))
    s.press_key("ctrl+a")
    s.x.type(KEYS_NAME)
    s.tab_to(None, lambda name: name.startswith("About Me"), most=1)
    s.press_key("ctrl+a")
    s.x.type(KEYS_ABOUT[0])
    s.press_key("Return")
    s.x.type(KEYS_ABOUT[1])
    s.tab_to(None, lambda name: not name.startswith("About Me"), most=1)
    s.tab_to("push button", "Save", backwards=True)
    s.press_key("space")
    s.wait_still("push button", "Edit Profile", 120)
    kept = s.wait_until(lambda tree: (lambda member: member if member["displayName"] == KEYS_NAME else None)(
        s.admin("GET", "/members/" + member_id)), "the name saved by the keys on the service", 60)
    expect(kept["aboutMe"] == "\n".join(KEYS_ABOUT), f"the service keeps the about-me as {kept['aboutMe']!r}")
    s.check_screen("own profile saved by the keys")

    s.press_key("Escape")
    s.wait_until(lambda tree: len(tiles(tree)) >= 3 and not tree.find("push button", "Edit Profile"),
                 "Escape back to the grid", 60)
    peer = tiles(s.tree())[1]
    s.tab_to(peer.role, peer.name)
    s.press_key("space")
    s.wait_still("push button", "User is not a favorite", 60)
    s.check_screen("a member's profile by the keys")
    s.tab_to("push button", "User is not a favorite")
    s.press_key("space")
    s.wait_for("push button", "User is a favorite", 60)
    favourites = s.wait_until(lambda tree: s.admin("GET", "/members/" + member_id)["favorites"],
                              "the favourite on the service", 60)
    _send_by_keys(s, KEYS_MESSAGE, "space", "chat by the keys")
    s.wait_until(lambda tree: any(message["body"] == KEYS_MESSAGE for message in s.admin(
        "GET", f"/members/{member_id}/messages?with={favourites[0]}")["messages"]),
        "the text on the service as typed, without a tab", 60)
    s.quit()


def _location_allowed_by_keys(s, grid):
    """The location prompt: Tab to "Allow While Using App", Space → the grid's tiles."""
    allow = s.wait_for("push button", "Allow While Using App", 120)
    s.check_screen("location prompt")
    s.tab_to("push button", allow.name, most=3)
    s.press_key("space")
    s.wait_until(lambda tree: len(tiles(tree)) >= 4 and tiles(tree), "the grid's tiles", 120)
    s.check_screen(grid)


def _send_by_keys(s, text, press, screen):
    """From a member's profile: Tab to Chat, Space → Tab to the message field, the text typed, Tab out
    of it (typing nothing into it) past the bar's buttons below to Send, pressed by `press`: the row
    says the text alone."""
    s.tab_to("push button", "Chat")
    s.press_key("space")
    s.wait_still("push button", "Options", 60)
    s.check_screen(screen)
    s.tab_to(None, "Message")
    s.x.type(text)
    s.tab_to("push button", "Send", most=5)
    s.press_key(press)
    s.wait_for("list item", re.compile(re.escape(text) + "$"), 60)
    s.check_screen(screen + " after sending")


def _described(s, description):
    """The name of the text field a screen reader describes so (the account form names its editor)."""
    for node in s.tree().walk():
        if node.showing and node.role in ("text", "entry") and description in (node.description, node.name):
            return node.name
    expect(False, f"no text field described as {description}")
