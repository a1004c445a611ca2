"""What a screen reader says of each screen of the main path, read from the tree as it reads it: every
control with a role and a name a member would say, in reading order from the top, and the states
of ticks, choices and switches; under a modal screen, nothing of what it covers."""
import re
from types import SimpleNamespace

from harness.waiting import StepFailed

from .edit_profile import open_editor
from .grid import a_list_of_the_editor, close_filter_bar, expand_filter_bar, filter_bar_says
from .steps import (DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, TILE, display_name, distance_switch_as_kept, expect,
                    inbox_rows, is_on, sign_in, tab, tiles, wait_for_tiles)

# Words of the code, not of a member: what a control must never be called.
UNSPOKEN = re.compile(r"^(Value: .*|.*Error State.*|Inbox Item|Image|Display Name.*|Display Age|"
                      r"Cascade|.*Thumbnail.*|Do not show distance|.*User is (Online|Offline|a Favorite).*|"
                      r"Grouped Date|Sent Date|Fix problem)$")
# What modal screens cover: the grid's bar and tabs (and its tiles), the chat's bar and input, the
# settings.
GRID_CONTROLS = {"Refresh", "Filter Bar", "My Type", "Edit", "Online Now"}
GRID_NAMES = GRID_CONTROLS | {"Favorites", GRID_TAB}
# What stands in front of the filter bar's dimming: the bar and the tabs.
BAR_AND_TABS = {"Filter Bar", "My Type", "Edit", "Online Now", "Favorites", GRID_TAB}
CHAT_NAMES = {"Back", "Profile photo", "Options", "Messages", "Message", "Send"}
FAVOURITE = re.compile(r"^User is (not )?a favorite$")
PROFILE_NAMES = {"Back", "User actions", "Profile details", "User is not a favorite", "User is a favorite", "Chat"}
SETTINGS_NAMES = {"Show distance", "Back", "Tovrin Support"}
# A text sent today in the conversation whose last message came yesterday.
TODAY_TEXT = "Back home now"
# What is read for what it says, besides the controls.
READ_ROLES = {"label", "image", "heading", "alert", "dialog", "notification"}


def screen_reader(s):
    """Sign-in (the window heard by the application's name) → the location prompt → the grid → its
    filter bar opened over it → a member's profile and its details → its chat with the photos,
    position and options panes → the inbox → the own profile → the editor, typing in it and its
    tribes → the settings with the distance switch → the phone's permission page → a help page. At
    each: the audit, no control named in the code's words, nothing read after what stands below it,
    and the states of what is ticked, chosen or switched."""
    s.start()
    s.launch()
    s.wait_for("push button", "Log In", 120)
    tree = heard(s, "sign-in")
    frame = tree.find("frame")
    expect(frame is not None and frame.name == "Tovrin",
           f"the window is heard as {frame and frame.name!r}, not by the application's name")
    email = tree.find("text", "Email")
    password = tree.find("password text", "Password")
    expect(email is not None and password is not None, "the sign-in fields are not named Email and Password")
    read_in_order(tree, [("text", "Email"), ("password text", "Password"), ("push button", "Log In")])
    s.type_into(email, DEMO_EMAIL)
    # The keys reach the field once the accessibility bridge hands them on: read when they have.
    s.wait_until(lambda tree: tree.find("text", "Email").text() == DEMO_EMAIL, "the e-mail field to hold what was typed",
                 30)
    s.type_into(password, PASSWORD, secret=True)
    s.tap(s.wait_for("push button", "Log In"))

    location_prompt(s)
    grid(s)
    filter_bar(s)
    my_type_editor(s)
    member = profile(s)
    chat(s, member)
    inbox(s)
    own_profile_and_editor(s)
    settings(s)
    s.quit()


def location_prompt(s):
    s.wait_still("push button", "Allow While Using App", 120)
    alert = s.tree().find("alert")
    expect(alert is not None, "the location prompt is no alert")
    heard(s, "location prompt", within=lambda tree: tree.find("alert"))
    read_in_order(alert, [("push button", "Allow While Using App"), ("push button", "Don't Allow")])
    nothing_beneath(s, "location prompt", grid_beneath, GRID_NAMES)
    s.tap(s.wait_still("push button", "Allow While Using App"))


def grid(s):
    """The tiles heard as a member says them: "Leon, online", and ", favorite" for a favourite."""
    wait_for_tiles(s, 4)
    tree = heard(s, "grid")
    read_in_order(tree, [("push button", "Filter Bar"), ("page tab", "Favorites"), ("page tab", GRID_TAB),
                         ("page tab", INBOX_TAB)])
    expect("selected" in tree.find("page tab", GRID_TAB).states, "the grid's tab is not heard as selected")
    items = [node.name for node in tree.walk() if node.showing and node.role == "list item"]
    odd = [name for name in items if not TILE.match(name)]
    expect(len(items) >= 4 and not odd, f"the grid's tiles are heard as {odd or items}")


def filter_bar(s):
    """The filter bar opened over the grid, whose dimming takes every tap on the grid: none of the
    grid's tiles is heard as showing or offers Press, Tab goes round the bar and the tabs and never
    onto a tile, and Escape on the bar closes it; the grid is heard again."""
    expand_filter_bar(s)
    s.wait_still(None, "Online Now", 30)
    tree = s.tree()
    shown = [node.label() for node in tiles(tree)]
    expect(not shown, f"under the open filter bar, a screen reader still hears {shown}")
    pressable = [node.label() for node in tree.walk() if node.role == "list item" and TILE.match(node.name)
                 and "Press" in node.actions()]
    expect(not pressable, f"under the open filter bar, a screen reader can still press {pressable}")
    heard(s, "filter bar")
    passed = tab_round(s, 9)
    onto = [node.label() for node in passed
            if node.role == "list item" or not (node.name in BAR_AND_TABS or INBOX_TAB.match(node.name))]
    expect(not onto, f"Tab goes from the filter bar onto what its dimming covers: {[n.label() for n in passed]}")
    s.tab_to(None, "Filter Bar")
    s.press_key("Escape")
    s.wait_until(lambda tree: filter_bar_says(tree, ("tap", "Show")), "Escape to close the filter bar", 30)
    wait_for_tiles(s, 4, "the grid's tiles, heard again once the bar closed")


def tab_round(s, presses):
    """The objects the focus rests on after each of `presses` Tabs, each waited for."""
    passed, before = [], s.focused()
    for _ in range(presses):
        s.press_key("Tab")
        before = s.wait_until(lambda tree: (lambda now: now if now and (before is None or now.path != before.path)
                                            else None)(s.focused(tree)), "the focus to move on", 30)
        passed.append(before)
    return passed


def my_type_editor(s):
    """Edit My Type, presented over the grid, and its Body Types list: nothing of the grid is heard
    or pressed beneath them; the editor's bar and rows are read from the top. Escape leaves it as its
    Done does."""
    expand_filter_bar(s)
    s.tap(s.wait_for("push button", "Edit"))
    s.wait_still(None, re.compile(r"^Age Filter"), 60, settle=1.0)
    tree = heard(s, "My Type editor")
    nothing_beneath(s, "My Type editor", grid_beneath, GRID_NAMES)
    read_in_order(tree, [("push button", "Done"), (None, re.compile(r"^Age Filter")),
                         (None, re.compile(r"^Body Types Filter"))])
    a_list_of_the_editor(s, lambda: (heard(s, "My Type list"),
                                     nothing_beneath(s, "My Type list", grid_beneath, GRID_NAMES)))
    s.wait_still("push button", "Done", 60)
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find(None, re.compile(r"^Age Filter")), "Escape to close the editor", 30)
    # A bar left open dims the grid, which is heard once the bar closes.
    close_filter_bar(s)
    wait_for_tiles(s, 4, "the grid's tiles, heard again once the editor and the bar went")


def profile(s):
    """A member's profile: its bar first, its header heard by the name and age it shows; the Report
    sheet over it; once its details come up, each attribute row by its title and value."""
    # A member may keep their age to themselves: the next tile's is read then.
    for index in range(2, 6):
        member = wait_for_tiles(s, index + 2)[index]
        name = display_name(member)
        s.tap(member)
        s.wait_still("push button", "Chat", 60)
        tree = heard(s, "a member's profile")
        read_in_order(tree, [("push button", "Back"), ("push button", "User actions"), ("label", name),
                             ("push button", "Chat")])
        details = tree.find("push button", "Profile details")
        header = [node.name for node in details.find_all("label")]
        expect(header[:1] == [name], f"the header reads {header}, not the name {name!r} first")
        if any(re.fullmatch(r"\d+ years old", said) for said in header):
            break
        s.tap(s.wait_still("push button", "Back"))
        s.wait_still("page tab", GRID_TAB, 60)
    expect(any(re.fullmatch(r"\d+ years old", said) for said in header), f"the header reads no age: {header}")
    report_sheet(s, name)
    s.tree().find("push button", "Profile details").do_action("Press")
    s.wait_until(lambda tree: tree.find("push button", "Profile details").extents()[1] < 300,
                 "the details to come up", 30)
    s.wait_still("push button", "Profile details")
    tree = heard(s, "a member's profile, its details")
    rows = [node.name for node in tree.walk() if node.showing and
            re.match(r"^(Height|Weight|Ethnicity|Body Type|Tribes|Relationship Status|Looking for), .+", node.name)]
    expect(rows, "no attribute row is heard by its title and value")
    return name


def report_sheet(s, member):
    """The Report sheet, opened from the profile's User actions by the keyboard: nothing of the
    profile is heard as showing or offers Press beneath it, Tab goes round the sheet alone, and a
    Press on the covered favourite button does nothing on the service. Escape on a step with its own
    Back goes back one step; on the first step it closes the sheet, not the profile beneath."""
    demo_id = s.member_id(DEMO_EMAIL)
    favourites = set(s.admin("GET", "/members/" + demo_id)["favorites"])
    s.tab_to("push button", "User actions")
    s.press_key("space")
    s.wait_still("push button", "Report", 60)
    s.tab_to("push button", "Report")
    s.press_key("space")
    s.wait_still("list item", "Offensive content", 60)
    s.wait_until(lambda tree: not tree.find("dialog", lambda name: name != "Report"), "the user actions to go", 30)
    heard(s, "report sheet")
    # What a screen reader may still find beneath the sheet is pressed, as a member would.
    star = s.tree().find("push button", FAVOURITE, showing=False)
    if star is not None and "Press" in star.actions():
        star.do_action("Press")
    # Round the sheet's seven controls and on.
    passed, before = [], s.focused()
    for _ in range(12):
        s.press_key("Tab")
        before = s.wait_until(lambda tree: (lambda now: now if now and (before is None or now.path != before.path)
                                            else None)(s.focused(tree)), "the focus to move on", 30)
        passed.append(before)
    beneath = [node.label() for node in passed if node.name in PROFILE_NAMES or node.name == member]
    expect(not beneath, f"Tab goes from the report sheet onto the profile beneath it: "
                        f"{[node.label() for node in passed]}")
    nothing_beneath(s, "report sheet", lambda tree: [
        node for node in tree.walk() if node.showing and (node.name in PROFILE_NAMES or node.name == member)],
        PROFILE_NAMES)
    now = set(s.admin("GET", "/members/" + demo_id)["favorites"])
    expect(now == favourites, f"a Press beneath the report sheet changed the favourites: {favourites} → {now}")
    s.tab_to("list item", "Offensive content")
    s.press_key("space")
    s.wait_still("list item", "Abusive user", 30)
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("list item", "Offensive content") and not tree.find("list item", "Abusive user"),
                 "Escape to go back one step, the sheet still up", 30)
    s.wait_still("list item", "Offensive content", 30)
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find("list item", "Offensive content"), "the report sheet to go", 30)
    s.wait_still("push button", "Chat", 60)


def chat(s, member):
    """The chat from the profile: its bar first (Back, the member's photo, Options), then the
    messages and the input bar; the photos pane's photos apart; the map naming the place; the
    options sheet a dialog with its Cancel inside."""
    s.tap(s.wait_still("push button", "Chat", 60))
    s.wait_still("push button", "Options", 60)
    tree = heard(s, "chat")
    read_in_order(tree, [("push button", "Back"), ("push button", "Profile photo"), ("push button", "Options"),
                         ("list", "Messages"), ("text", "Message")])

    s.tap(s.wait_for(None, "My Photos"))
    s.wait_still(None, "Add Image", 60)
    tree = heard(s, "chat's photos")
    photos = [node.name for node in tree.find_all("list item") if node.name.startswith("Photo ")]
    expect(len(photos) >= 2 and len(set(photos)) == len(photos), f"the photos are heard as {photos}")

    s.tap(s.wait_for(None, "Send Location"))
    place = s.wait_until(lambda tree: (lambda map_: map_ if map_ and map_.description else None)(
        tree.find("image", "Map")), "the map to name a place", 60)
    expect(re.search(r"\d+\.\d+° [NS], \d+\.\d+° [EW]", place.description), f"the map reads {place.description!r}")
    heard(s, "chat's position")

    s.tap(s.wait_still("push button", "Options", 60))
    s.wait_still("push button", "Cancel", 60)
    dialog = s.tree().find("dialog")
    expect(dialog is not None and dialog.find("push button", "Cancel") is not None,
           "the options sheet's Cancel stands outside its dialog")
    expect(dialog.name == "Options", f"the options sheet is heard as a dialog named {dialog.name!r}")
    heard(s, "chat's options", within=lambda tree: tree.find("dialog"))
    nothing_beneath(s, "chat's options", chat_beneath, CHAT_NAMES)
    read_in_order(dialog, [("push button", "View Profile"), ("push button", "Block"), ("push button", "Cancel")])
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find("dialog"), "the sheet to go", 30)
    s.tap(s.wait_still("push button", "Back", 60))
    s.wait_still("push button", "Chat", 60)
    s.tap(s.wait_still("push button", "Back", 60))
    wait_for_tiles(s, 4)


def inbox(s):
    """Each conversation named by whom it is with, the rest said after it; then a chat of two days."""
    s.tap(tab(s, INBOX_TAB))
    # A row is named once its peer's record has come.
    s.wait_until(lambda tree: (lambda rows: rows and all(row.name != "Conversation" for row in rows))(
        inbox_rows(tree)), "the inbox's conversations, each named by its peer", 60)
    heard(s, "inbox")
    chat_of_two_days(s)
    s.tap(tab(s, GRID_TAB))


def chat_of_two_days(s):
    """The conversation whose last message, a position, came yesterday, and a text sent to it today:
    each day is heard as a heading before its first row, each message with its time."""
    # The rows may still reorder as the seeded messages come in: a chat opened with someone else is
    # left for the list again.
    for attempt in range(3):
        row = s.wait_until(lambda tree: next((row for row in inbox_rows(tree)
                                              if row.description.endswith("Message: Location")), None),
                           "the conversation of yesterday's position", 60)
        s.tap(row)
        s.wait_still("push button", "Options", 60)
        title = s.wait_for("label", re.compile(r"^(Online|Offline) - "), 30)
        if title.name.split(" - ", 1)[1] == row.name:
            break
        expect(attempt < 2, f"the chat opened from {row.name}'s row is {title.name}'s")
        s.tap(s.wait_still("push button", "Back", 60))
        s.wait_until(inbox_rows, "the inbox again", 60)
    s.wait_for("list item", "Received message, location", 60)
    s.type_into(s.wait_for("text", "Message"), TODAY_TEXT)
    s.tap(s.wait_for("push button", "Send"))
    s.wait_for("list item", re.compile(r"^Your message(, \w+)?, " + TODAY_TEXT + "$"), 60)
    tree = heard(s, "chat of two days")
    messages = tree.find("list", "Messages")
    # On a short phone the keyboard leaves room for the rows alone: the first day's heading may lie
    # scrolled under the bar, read once scrolled to, in the same order.
    said = [node for node in messages.walk() if node.role in ("heading", "list item")]
    headings = [node.name for node in said if node.role == "heading"]
    expect(headings == ["Yesterday", "Today"], f"the days are heard as {headings}")
    for index, node in enumerate(said):
        if node.role == "heading":
            expect(index + 1 < len(said) and said[index + 1].role == "list item",
                   f"the day {node.name!r} is not heard before a row")
    for node in said:
        if node.role == "list item" and (node.name == "Received message, location" or node.name.endswith(TODAY_TEXT)):
            expect(re.search(r"\d{1,2}:\d{2}", node.description or ""),
                   f"the row {node.name!r} is heard without its time: {node.description!r}")
    s.tap(s.wait_still("push button", "Back", 60))
    s.wait_until(inbox_rows, "the inbox again", 60)


def own_profile_and_editor(s):
    """The own profile's bar first; the editor's photo before its rows, its fields named by their
    titles where they are drawn, its Done bar read before the keys, its tribes' ticks checked."""
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_still("push button", "Edit Profile", 60)
    tree = heard(s, "own profile")
    read_in_order(tree, [("push button", "Back"), ("push button", "Settings"), ("push button", "Edit Profile")])
    open_editor(s)
    tree = heard(s, "profile editor")
    name = next(node for node in tree.walk() if node.showing and node.role == "text" and
                node.name.startswith("My Name"))
    read_in_order(tree, [("push button", "Back"), ("push button", "Save"), ("push button", "Profile photo"),
                         ("text", name.name)])
    expect(not misplaced_fields(tree), f"the editor's fields are heard elsewhere than drawn: {misplaced_fields(tree)}")
    s.tap(name)
    s.wait_for("push button", "Done", 60)
    keyboard = heard(s, "profile editor, typing")
    read_in_order(keyboard, [("text", name.name), ("push button", "Done"), ("push button", "q")])
    keys_pressed_as_buttons(s, name.name)
    s.tap(s.wait_still("push button", "Done", 60))
    s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go", 30)

    def tribes(tree):
        row = tree.find("push button", "My Tribes")
        if row is None:
            s.x.wheel_down(187, 400, 3)
        return row
    row = s.wait_until(tribes, "the My Tribes row", 60)
    s.wait_still(row.role, row.name)
    expect(not misplaced_fields(s.tree()), f"the editor's fields are heard elsewhere than drawn: "
                                           f"{misplaced_fields(s.tree())}")
    s.tap(s.wait_still(row.role, row.name))
    s.wait_still("push button", "Back")
    tree = heard(s, "tribes")
    ticked = [node.name for node in tree.find_all("list item") if "checked" in node.states]
    chosen = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL)).get("tribes")
    expect(ticked, f"no tribe is heard as checked (the service lists {chosen})")
    s.tap(s.wait_still("push button", "Back"))
    s.tap(s.wait_still("push button", "Back"))
    s.wait_for("push button", "Edit Profile", 60)


def settings(s):
    """The distance switch keeps its name and says on or off by its state; the phone's permission
    page offers its two choices as radio buttons, the one chosen checked; a help page's text is read."""
    s.tap(s.wait_still("push button", "Settings"))
    s.wait_for("check box", "Show distance", 60)
    heard(s, "settings")
    switch = distance_switch_as_kept(s, s.member_id(DEMO_EMAIL))
    was_on = is_on(switch)
    s.tap(switch)
    s.wait_until(lambda tree: (lambda switch: switch and switch.enabled and is_on(switch) != was_on)(
        tree.find("check box", "Show distance")), "the switch, still named so, to turn", 60)

    s.press_key("ctrl+comma")
    choice = s.wait_for("radio button", "While Using the App", 60)
    tree = heard(s, "permission page")
    read_in_order(tree, [("heading", "Tovrin"), ("push button", "Done"), ("heading", "ALLOW LOCATION ACCESS"),
                         ("radio button", "Never"), ("radio button", "While Using the App"),
                         ("label", "The app uses your location to show the members near you.")])
    nothing_beneath(s, "permission page", lambda tree: [
        node for node in tree.walk() if node.showing and node.name in SETTINGS_NAMES], SETTINGS_NAMES)
    never = s.tree().find("radio button", "Never")
    expect(is_on(choice) and never is not None and not is_on(never),
           "the permission page does not say which choice is made")
    expect("press" in [action.lower() for action in never.actions()], "the choices offer no Press")
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find("radio button", "Never"), "Escape to close the permission page", 30)

    # A help page's text is read in the window's tree, where it stands. Not under the sanitizers: once
    # a page's tree was read, the web engine keeps 112 bytes at exit from a library it has unloaded by
    # then, which no suppression can name.
    if s.session.sanitizer_environment:
        return
    s.tap(s.wait_for("list item", "Tovrin Support"))
    page = s.wait_until(lambda tree: (lambda page: page if page and page.find("heading") else None)(
        tree.find("document web")), "the help page's text", 120)
    x, y, width, height = page.extents()
    expect(width > 0 and height > 0, f"the page is heard at {page.extents()}")
    heard(s, "help page")
    s.tap(s.wait_still("push button", "Back"))
    s.wait_for("check box", "Show distance", 60)


def keys_pressed_as_buttons(s, field_name):
    """The keyboard's keys are buttons a screen reader presses: a letter types it, delete takes it
    back, shift is heard checked until pressed again."""
    # The field's name counts its characters: it is found by the words before the count.
    label = field_name.split(",")[0]

    def field_text():
        return s.tree().find("text", lambda name: name.split(",")[0] == label).text()
    before = field_text()
    keys = s.tree()
    letter, delete, shift = (keys.find("push button", name) for name in ("q", "delete", "shift"))
    expect(letter and delete and shift, "the keyboard's q, delete and shift are no buttons")
    for key in (letter, delete, shift):
        expect("Press" in key.actions(), f"the key {key.name!r} offers no Press: {key.actions()}")
    letter.do_action("Press")
    s.wait_until(lambda tree: len(field_text()) == len(before) + 1 and
                 field_text().count("q") == before.count("q") + 1, "q pressed to be typed", 30)
    delete.do_action("Press")
    s.wait_until(lambda tree: field_text() == before, "delete pressed to take it back", 30)
    shift.do_action("Press")
    s.wait_until(lambda tree: "checked" in tree.find("push button", "shift").states, "shift to be heard on", 30)
    shift.do_action("Press")
    s.wait_until(lambda tree: "checked" not in tree.find("push button", "shift").states, "shift off again", 30)


def grid_beneath(tree):
    """The grid's controls a screen reader would hear as showing."""
    return [node for node in tree.walk() if node.showing and (
        node.role == "page tab" or node.name in GRID_CONTROLS or
        (node.role == "list item" and TILE.match(node.name)))]


def chat_beneath(tree):
    """The chat's controls a screen reader would hear as showing, outside a dialog over it."""
    dialog = tree.find("dialog")
    inside = set(node.path for node in dialog.walk()) if dialog else set()
    return [node for node in tree.walk() if node.showing and node.path not in inside and node.name in CHAT_NAMES]


def nothing_beneath(s, screen, beneath, names):
    """Nothing a modal screen covers is heard as showing, nor offers Press (the controls of those
    names, wherever they are not showing)."""
    tree = s.tree()
    shown = [node.label() for node in beneath(tree)]
    expect(not shown, f"under the {screen}, a screen reader still hears {shown}")
    covered = [node for node in tree.walk() if not node.showing and node.name in names and
               node.role in ("page tab", "push button", "check box", "list item")]
    pressable = [node.label() for node in covered if "Press" in node.actions()]
    expect(not pressable, f"under the {screen}, a screen reader can still press {pressable}")


def misplaced_fields(tree):
    """The editor's text fields not lying within their rows, under the rows' titles, as drawn."""
    faults = []
    for row in tree.walk():
        if not (row.showing and row.role == "panel" and row.name):
            continue
        rx, ry, rwidth, rheight = row.extents()
        for field in row.find_all("text"):
            x, y, width, height = field.extents()
            if y < ry or y + height > ry + rheight + 1 or x < rx or x + width > rx + rwidth + 1:
                faults.append(f"{field.label()} at {field.extents()} in its row at {row.extents()}")
    return faults


def heard(s, screen, within=None):
    """The audit, then the names and the reading order of the screen (or of the part of it in front).
    A screen still moving (the inbox's rows reordering as a message comes in) is read again: a fault
    counts when it stays."""
    s.check_screen(screen)
    last = {"faults": []}

    def spoken_well(tree):
        root = within(tree) if within else tree
        expect(root is not None, f"nothing in front on the {screen} screen")
        faults = [f"{node.path}: named in the code's words" for node in root.walk()
                  if node.showing and node.name and UNSPOKEN.match(node.name)]
        last["faults"] = faults + order_faults(root)
        return tree if not last["faults"] else None

    try:
        return s.wait_until(spoken_well, f"the {screen} screen read in order", 10)
    except StepFailed:
        expect(not last["faults"],
               f"what a screen reader hears of the {screen} screen:\n  " + "\n  ".join(last["faults"]))
        raise


def order_faults(root):
    """Objects read after one they stand wholly above: a screen reader goes top to bottom. What lies
    partly out of the window (a tile scrolled under the bars) is not weighed."""
    window = _window(root)
    # The window's layers (the screens, a sheet, the keyboard, a panel over all) are each read on
    # their own: what one covers is read before it.
    layers = root.children if root.role == "frame" else \
        root.find("frame").children if root.role == "application" and root.find("frame") else [root]
    return [fault for layer in layers for fault in _layer_order_faults(layer, window)]


def _layer_order_faults(root, window):
    faults = []
    before = None
    for node in root.walk():
        if node is root or not node.showing or not node.name or not _read(node):
            continue
        x, y, width, height = node.extents()
        if width <= 0 or height <= 0 or not _inside((x, y, width, height), window):
            continue
        if before is not None and y + height <= before[1][1]:
            faults.append(f"{node.label()} is read after {before[0].label()}, below it")
        before = (node, (x, y, width, height))
    return faults


def _window(node):
    while node.parent is not None and node.role != "frame":
        node = node.parent
    frame = node if node.role == "frame" else node.find("frame")
    return frame.extents() if frame else None


def _inside(box, window):
    if window is None:
        return True
    x, y, width, height = box
    wx, wy, wwidth, wheight = window
    return x >= wx and y >= wy and x + width <= wx + wwidth and y + height <= wy + wheight


def _read(node):
    from harness.tree import INTERACTIVE_ROLES
    return node.role in INTERACTIVE_ROLES or node.role in READ_ROLES or node.role == "list"


def read_in_order(root, expected):
    """The objects named, each found, in this reading order."""
    found = []
    for role, name in expected:
        match = next((index for index, node in enumerate(root.walk())
                      if node.showing and (role is None or node.role == role) and
                      (name.match(node.name) if isinstance(name, re.Pattern) else node.name == name)), None)
        expect(match is not None, f"no {role} named {name!r} is heard")
        found.append(match)
    expect(found == sorted(found), f"{[name for _, name in expected]} are read in another order")


def appearances_heard(s):
    """Listening as a screen reader does, registered for the showing of objects: sign-in with a wrong
    password, its status banner heard as a notification by its message → the location prompt is
    heard as an alert by its question as it appears → an announcement posted
    before the launch, heard as an alert by its title → a member's profile: its Report sheet, opened
    from User actions, heard as a dialog named Report → the chat: its Options sheet heard as a
    dialog named Options → a message of the member's held: its menu heard as a popup menu named
    Actions. Each by its own object's showing, not by an unnamed pane that holds it."""
    from .inbox import _held_until_menu
    from .settings import ANNOUNCEMENT
    s.start()
    s.admin("POST", "/broadcasts", {"title": ANNOUNCEMENT, "body": "The service pauses at ten."})
    s.launch()
    s.wait_for("push button", "Log In", 120)
    s.watch_appearances()
    sign_in(s, DEMO_EMAIL, PASSWORD, wrong_password="not-the-password")
    s.wait_heard_appearing("notification", "Email/Password is incorrect")

    s.wait_still("push button", "Allow While Using App", 120)
    s.wait_heard_appearing("alert", re.compile(r"access your location"))
    s.tap(s.wait_still("push button", "Allow While Using App"))

    s.wait_for(None, ANNOUNCEMENT, 120)
    s.wait_heard_appearing("alert", ANNOUNCEMENT)
    s.tap(s.wait_still("push button", "OK"))
    s.wait_until(lambda tree: not tree.find(None, ANNOUNCEMENT), "the announcement to go", 30)

    member = wait_for_tiles(s, 3)[1]
    s.tap(member)
    s.tap(s.wait_still("push button", "User actions", 60))
    s.tap(s.wait_still("push button", "Report", 60))
    _sheet_heard_and_escaped(s, "Report", ("list item", "Offensive content"))

    s.tap(s.wait_still("push button", "Chat", 60))
    s.tap(s.wait_still("push button", "Options", 60))
    _sheet_heard_and_escaped(s, "Options", ("push button", "Cancel"))

    said = "Shall we meet at the fountain?"
    s.type_into(s.wait_for("text", "Message"), said)
    s.tap(s.wait_for("push button", "Send"))
    # Its name follows its state (sent, then delivered): held by what stays.
    mine = re.compile(r"^Your message(, \w+)?, " + re.escape(said) + "$")
    s.wait_for("list item", mine, 60)
    _held_until_menu(s, SimpleNamespace(name=mine))
    s.wait_heard_appearing("popup menu", "Actions")
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find("popup menu"), "the menu to go", 30)
    s.quit()


def _sheet_heard_and_escaped(s, name, held_by):
    """The sheet, once what holds it shows, was heard appearing as a dialog by its name; Escape takes
    it away."""
    role, child = held_by
    s.wait_still(role, child, 60)
    s.wait_heard_appearing("dialog", name)
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find(role, child), f"the {name} sheet to go", 30)
