"""Steps the journeys share, as a person takes them: find by role and name, act with real input."""
import os
import re
import time

from harness.waiting import StepFailed

DEMO_EMAIL = "demo@tovrin.test"
PASSWORD = "sandbox"
# The grid's tab, and the Inbox tab, heard with ", New Messages" while something is unread.
GRID_TAB = "Nearby"
INBOX_TAB = re.compile(r"^Inbox")
INBOX_ROW = re.compile(r"^User is (Online|Offline)")
# What the program writes to its log when a late banner of a member who signed out is dropped, when
# a write of the own profile has its turn after its member signed out, and when a web request of a
# member who signed out settles as such (its method and path follow).
DROPPED = "StatusMessageQueue: a banner of an ended member session is dropped:"
UNSENT_WRITE = "ProfileUpdateQueue: a write of an ended member session is not sent"
ENDED_SESSION_REQUEST = "TovrinService: a request of an ended member session fails with 10:"
# A tile is heard as a member says it: "Leon, online", and ", favorite" for a favourite; a tile of
# the favourites tab then says the distance and when last seen that it shows: "…, 3 km away, Online Now".
TILE = re.compile(r"^(?P<name>.*), (?P<status>online|offline)(?P<favourite>, favorite)?"
                  r"(?:, (?P<distance>.+ away))?(?:, (?P<seen>[^,]+))?$")


def expect(condition, message):
    if not condition:
        raise StepFailed(message)


def is_on(node):
    return "checked" in node.states


def distance_switch_as_kept(s, member_id):
    """Settings' distance switch once it shows what the service keeps: it shows off until the own
    profile has come, and a state read before that is not the member's setting."""
    kept = s.admin("GET", "/members/" + member_id)["showDistance"]
    return s.wait_until(lambda tree: (lambda switch: switch if switch and is_on(switch) == kept else None)(
        tree.find("check box", "Show distance")), "the distance switch to show what the service keeps", 60)


def sign_in_screen(s):
    """Waits for the sign-in screen and checks what a screen reader reads of it."""
    log_in = s.wait_for("push button", "Log In", 120)
    expect("press" in [name.lower() for name in log_in.actions()],
           f"Log In offers no Press action: {log_in.actions()}")
    tree = s.tree()
    email = field_described(tree, "Email")
    password = field_described(tree, "Password", "password text")
    expect(email is not None and email.role in ("text", "entry"),
           f"the e-mail field is no text field: {email and email.label()}")
    expect(password is not None, "no password field described as Password")
    s.check_screen("sign-in")
    return email, password, log_in


def field_described(tree, description, role=None):
    """The showing text field whose name or description is that (a text, an entry or a password
    field; of that role alone when given)."""
    for node in tree.walk():
        if node.showing and node.role in ((role,) if role else ("text", "entry", "password text")) \
                and description in (node.description, node.name):
            return node
    return None


def sign_in(s, email_address, password_text, wrong_password=None):
    email, password, log_in = sign_in_screen(s)
    s.type_into(email, email_address)
    if wrong_password:
        s.type_into(password, wrong_password, secret=True)
        s.tap(log_in)
        s.wait_for(None, "Email/Password is incorrect", 60)
        s.check_screen("sign-in with an error")
        _, password, log_in = sign_in_screen(s)
        s.clear_field(password)
    s.type_into(password, password_text, secret=True)
    expect(password_unreadable(s, password_text), "the password field reads out what was typed")
    s.tap(s.wait_for("push button", "Log In"))


def password_unreadable(s, typed):
    field = field_described(s.tree(), "Password", "password text")
    return field is not None and typed not in (field.text() or "") and typed not in field.name


def answer_location_prompt(s, allow):
    allow_button = s.wait_for("push button", "Allow While Using App", 120)
    s.check_screen("location prompt")
    s.tap(allow_button if allow else s.tree().find("push button", "Don't Allow"))


def display_name(tile):
    return TILE.match(tile.name).group("name")


def tiles(tree):
    return [node for node in tree.walk() if node.showing and node.role == "list item" and TILE.match(node.name)]


def wait_for_tiles(s, at_least, what="the grid's tiles"):
    return s.wait_until(lambda tree: len(tiles(tree)) >= at_least and tiles(tree), what, 120)


def inbox_rows(tree):
    """The inbox's conversations shown, top to bottom: rows named by their peer, described by the
    rest of what they show."""
    shown = [node for node in tree.walk() if node.showing and node.role == "list item" and
             INBOX_ROW.match(node.description)]
    return sorted(shown, key=lambda node: node.extents()[1])


def tab(s, name):
    return s.wait_for("page tab", name)


def select_tab(s, name):
    """Taps a tab and waits until it reads as selected: until a busy program has served the tap, the
    tab before still shows, with tiles that may bear the names looked for next."""
    s.tap(tab(s, name))
    s.wait_until(lambda tree: "selected" in tree.find("page tab", name).states, f"the {name} tab to be selected")


def notice(s, name, seconds=60):
    """Waits for a status banner's text: read on the screen, or heard since `s.listen()`, since a
    banner shows for a few seconds, which one reading of a busy program can outlast."""
    return s.wait_until(lambda tree: s.heard(name) or tree.find(None, name), f"the notice {name!r}", seconds)


def logged(s, text):
    """The line of the program's log holding that text, once there is one."""
    with open(os.path.join(s.folder, s.client_log), errors="replace") as file:
        return next((line for line in file if text in line), None)


def kept_back(s, what, kept=1):
    """Waits until the service keeps that many requests back, the last of them `what`."""
    s.wait_until(lambda tree: s.admin("GET", "/held-answers")["kept"] == kept, f"the service to keep {what} back", 60)


def dropped_unseen(s, text):
    """Waits until the program drops the late banner saying `text` as a signed-out member's; it must
    neither show nor be heard (since `s.listen()`) meanwhile."""
    def dropped(tree):
        if tree.find(None, text) is not None or s.heard(text):
            raise StepFailed(f"the member signed in was shown another member's late banner {text!r}")
        return logged(s, f"{DROPPED} {text}")
    s.wait_until(dropped, f"the late answer behind {text!r} to be dropped", 60)


def pulled_until(s, role, name, every=3):
    """Pulls the grid down (the client asks the service again) until the object shows, at most once
    every `every` seconds. The client may hear the service's word first from a request already on
    its way: then no pull is needed."""
    last_pull = [time.monotonic()]

    def shown_or_pull(tree):
        found = tree.find(role, name)
        shown = tiles(tree)
        if not found and shown and time.monotonic() - last_pull[0] > every:
            x, y, width, height = shown[0].extents()
            s.x.drag((x + width / 2, y + height / 2), (x + width / 2, y + height / 2 + 260), steps=20)
            last_pull[0] = time.monotonic()
        return found
    return s.wait_until(shown_or_pull, f"a {role} named {name!r}", 120)
