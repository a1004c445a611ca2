"""The main path by the hardware keyboard alone, then by the accessibility tree alone."""
import re

from .steps import DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, display_name, expect, inbox_rows, tiles

SAID_BY_KEYS = "Typed with the keys"
SAID_BY_TREE = "Written through the tree"


def keyboard(s):
    """With no pointer at all: Tab to the e-mail field, the password, Return signs in → Tab to
    "Allow While Using App", Space → Tab to a member's tile, Space: the profile → Tab to Chat,
    Space → Tab to the message field, a text typed, Ctrl+Tab to Send, Return → Escape twice at once,
    the second during the first one's slide: back on the grid → Tab to the
    Inbox tab, Space → the Cascade tab, the own tile, Settings. After every Tab the tree shows the
    focus on the next object, and each screen is audited. Then the same path's second half with
    the tree's actions alone, no key and no pointer: Press on tiles, buttons and tabs, the message
    set through the editable text."""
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

    allow = s.wait_for("push button", "Allow While Using App", 120)
    s.check_screen("location prompt")
    s.tab_to("push button", allow.name, most=3)
    s.press_key("space")

    s.wait_until(lambda tree: len(tiles(tree)) >= 4 and tiles(tree), "the grid's tiles", 120)
    s.check_screen("grid")
    # The own tile comes first; the third is another member's.
    member = tiles(s.tree())[2]
    s.tab_to(member.role, member.name)
    s.press_key("space")

    s.wait_still("push button", "User is not a favorite", 60)
    s.check_screen("a member's profile")
    s.tab_to("push button", "Chat")
    s.press_key("space")

    s.wait_still("push button", "Options", 60)
    s.check_screen("chat")
    s.tab_to(None, "Message")
    s.x.type(SAID_BY_KEYS)
    # The message field keeps Tab for itself; Ctrl+Tab goes on.
    s.tab_to("push button", "Send", most=6, key="ctrl+Tab")
    s.press_key("Return")
    s.wait_for("list item", re.compile(re.escape(SAID_BY_KEYS)), 60)
    s.check_screen("chat after sending")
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


def _described(s, description):
    """The name of the text field a screen reader describes so (the account form names its editor)."""
    for node in s.tree().walk():
        if node.showing and node.role in ("text", "entry") and description in (node.description, node.name):
            return node.name
    expect(False, f"no text field described as {description}")
