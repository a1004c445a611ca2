"""Two members over one sandbox: A (the demo member) and B (a seeded member near A), each in a
tovrin program of its own, or one after the other in the same program."""
import os
import time

from harness.program import PHONE_HEIGHTS, STORE
from harness.waiting import StepFailed

from .account import remembered_on_the_grid
from .edit_profile import UNDER_MODERATION, open_editor, replace_text, send_new_photo, text_field
from .grid import expand_filter_bar
from .inbox import rows
from .profile import favourite
from .service import pulled_until
from .settings import APPROVED, log_out, open_settings, own_writes_kept_back
from .steps import (DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, UNSENT_WRITE, answer_location_prompt, display_name,
                    expect, is_on, logged, notice, select_tab, sign_in, tab, tiles, wait_for_tiles)

NAME = "Robin Edited"
ABOUT = "Back from the coast."
HANDLE = "robin_on_film"
KEPT_ABOUT = "Saved as I signed out."


def members(s):
    """A, with its profile; B, the nearest seeded member online (one of A's favourites)."""
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    return demo, s.admin("GET", "/members/" + demo["favorites"][0])


def quiet_favourite(s, demo):
    """A favourite of A's the sandbox does not answer for: what is written to it stays as written."""
    return next(member for member in (s.admin("GET", f"/members/{id}") for id in demo["favorites"])
                if not member["isAnswering"])


def signed_in(program, email, first=True):
    """Signs in and lands on the grid; the location is asked for at the program's first sign-in only
    (the phone's permission stays with the application, whoever signs in)."""
    sign_in(program, email, PASSWORD)
    if first:
        answer_location_prompt(program, allow=True)
    wait_for_tiles(program, 2)


def both_signed_in(s):
    """A in the first program and B in a second one, each launched and on the grid."""
    a, b = s.programs[0], s.add_program("B")
    demo, peer = members(s)
    a.launch()
    b.launch()
    signed_in(a, DEMO_EMAIL)
    signed_in(b, peer["email"])
    return a, b, demo, peer


def editing(s):
    """A and B each sign in in a program of their own → A opens B's profile from the favourites →
    B edits the own profile (name, about-me, height, an Instagram handle) and saves → a new photo
    through picker, cropper and thumbnail → the sandbox approves it on its admin interface → B opens
    the own profile again: the approval notice → A opens B's profile again: the new name, about-me,
    height and handle, and another photo → each opens a chat with the other (the memory of each
    program printed)."""
    s.start(["--moderation-delay", "-1"])
    a, b, demo, peer = both_signed_in(s)

    open_from_favourites(a, peer["displayName"])
    photo_before = a.x.pixels(*photo_box(a))
    before = profile_details(a)
    expect(before["name"] == peer["displayName"], f"A sees B's profile named {before['name']!r}")
    a.check_screen("B's profile")
    back_to_grid(a)

    b.tap(wait_for_tiles(b, 1, "the own tile")[0])
    open_editor(b)
    replace_text(b, text_field(b, "My Name"), [NAME])
    replace_text(b, text_field(b, "About Me"), [ABOUT])
    height = choose_another_height(b)
    replace_text(b, field_below(b, "Instagram"), [HANDLE])
    b.check_screen("profile editor, changed")
    b.tap(b.wait_until(lambda tree: enabled(tree.find("push button", "Save")), "Save to be enabled", 60))
    b.wait_for("push button", "Edit Profile", 120)
    b.wait_until(lambda tree: s.admin("GET", "/members/" + peer["profileId"])["displayName"] == NAME,
                 "the new name on the service", 60)

    open_editor(b)
    send_new_photo(b)
    awaiting = s.admin("GET", "/members/" + peer["profileId"])["photosAwaitingModeration"]
    expect(len(awaiting) == 1, f"the service holds {awaiting} for moderation, not the new photo")
    s.admin("POST", f"/photos/{awaiting[0]}/approve")
    expect(s.admin("GET", "/members/" + peer["profileId"])["mediaHash"] == awaiting[0],
           "the approved photo is not B's photo on the service")
    # The notice is fetched when the own profile opens. The banner covers the editor's Back until
    # it slides away.
    b.wait_until(lambda tree: not tree.find(None, UNDER_MODERATION), "the banner to go", 60)
    b.tap(b.wait_still("push button", "Back"))
    b.wait_for("push button", "Edit Profile", 60)
    back_to_grid(b)
    b.listen()
    b.tap(wait_for_tiles(b, 1, "the own tile")[0])
    notice(b, APPROVED)
    b.check_screen("own profile with a photo approval")

    # A's favourites hold B's record of before: a pull asks the service again.
    select_tab(a, "Favorites")
    pulled_until(a, "list item", lambda name: name.startswith(f"{NAME}, "))
    open_from_favourites(a, NAME)
    a.wait_until(lambda tree: a.x.pixels(*photo_box(a, tree)) != photo_before, "B's new photo on B's profile", 60)
    after = profile_details(a)
    expect(after["name"] == NAME, f"B's name reads {after['name']!r}")
    expect(after["about"] == ABOUT, f"B's about-me reads {after['about']!r}")
    expect(after["attributes"][:1] == [f"Height, {height}"],
           f"B's attributes read {after['attributes']}, not the height {height!r} first")
    expect(after["instagram"] == HANDLE, f"B's profile offers the Instagram of {after['instagram']!r}")
    a.check_screen("B's profile, edited")

    # Each with a chat open over the grid, for the memory each takes.
    tap_chat_below_the_bar(a)
    a.wait_for("push button", "Options", 60)
    b.wait_until(lambda tree: not tree.find(None, APPROVED), "the banner over B's profile to go", 60)
    back_to_grid(b)
    open_chat_from_grid(b, demo)
    s.print_memory("with the grid and a chat open")
    a.quit()
    b.quit()


def switching_members(s):
    """A (the demo member: its conversations, favourites and Online Now) edits the own about-me and
    saves, the service keeping the save back, and turns the distance switch in the settings, whose
    write waits for the save's → Log Out: A's store file leaves the profile folder → B's credentials
    typed into A's program → the service answers A's save: the switch's write, whose turn comes now,
    sends nothing, and B's profile on the service is untouched → B's own grid (B's photo on the own
    tile, not A's), inbox, favourites and filter, none of A's."""
    s.start()
    demo, peer = members(s)
    writer = s.admin("GET", f"/members/{int(demo['profileId']) + 40}")
    expect(writer["profileId"] not in demo["favorites"], "the writer to B is one of A's favourites")
    s.admin("POST", f"/members/{writer['profileId']}/messages", {"to": peer["profileId"], "text": "Hello B"})
    s.launch()
    signed_in(s, DEMO_EMAIL)

    expand_filter_bar(s)
    s.tap(s.wait_for(None, "Online Now"))
    s.wait_until(lambda tree: is_on(tree.find(None, "Online Now")), "Online Now to read as checked")
    s.tap(tab(s, INBOX_TAB))
    demo_rows = s.wait_until(rows, "A's conversations", 120)
    select_tab(s, "Favorites")
    s.wait_until(lambda tree: len(tiles(tree)) >= len(demo["favorites"]), "A's favourites", 120)
    expect(os.path.exists(os.path.join(s.profile, STORE)), "A's store file is not in the profile folder")

    select_tab(s, GRID_TAB)
    a_photo = s.x.pixels(*tile_photo_box(wait_for_tiles(s, 1)[0]))
    own_writes_kept_back(s, demo["profileId"], KEPT_ABOUT)
    log_out(s)
    s.wait_until(lambda tree: not os.path.exists(os.path.join(s.profile, STORE)),
                 "A's store file to leave the profile folder", 60)
    signed_in(s, peer["email"], first=False)
    writes_of_a_gone_member(s, demo, peer)
    own = wait_for_tiles(s, 1)[0]
    expect(display_name(own) == peer["displayName"], f"the own tile is {display_name(own)}'s, not B's")
    # The own tile's photo, once it stands still, is not A's.
    shown = {"pixels": None, "since": 0.0}

    def settled_photo(tree):
        pixels = s.x.pixels(*tile_photo_box(tiles(tree)[0]))
        if pixels != shown["pixels"]:
            shown.update(pixels=pixels, since=time.monotonic())
            return None
        return pixels if time.monotonic() - shown["since"] >= 1 else None
    expect(s.wait_until(settled_photo, "the own tile's photo to stand still", 60) != a_photo,
           "B's own tile shows A's photo")
    expand_filter_bar(s)
    expect(not is_on(s.wait_for(None, "Online Now")), "A's Online Now is on for B")
    s.check_screen("B's grid in A's program")

    s.tap(tab(s, INBOX_TAB))
    s.wait_until(lambda tree: [row.description.endswith("Message: Hello B") for row in rows(tree)] == [True],
                 f"B's one conversation alone, none of A's {len(demo_rows)}", 120)
    s.check_screen("B's inbox in A's program")

    # B's favourites: the one B marks now, none of A's.
    select_tab(s, GRID_TAB)
    other = wait_for_tiles(s, 2)[1]
    s.tap(other)
    favourite(s, peer["profileId"])
    back_to_grid(s)
    select_tab(s, "Favorites")
    s.wait_until(lambda tree: [display_name(node) for node in tiles(tree)] == [display_name(other)],
                 f"B's favourites to show {display_name(other)} alone", 120)
    s.check_screen("B's favourites in A's program")
    s.quit()


def writes_of_a_gone_member(s, demo, peer):
    """The service answers the save A left waiting: it is A's; the switch's write, whose turn comes
    under B, sends nothing, so B's profile on the service stays as it was."""
    s.admin("POST", "/held-answers/release")

    def turn_taken(tree):
        if s.admin("GET", "/members/" + peer["profileId"])["profileUpdates"] != peer["profileUpdates"]:
            raise StepFailed("A's write was sent in B's session, onto B's profile")
        return logged(s, UNSENT_WRITE)
    s.wait_until(turn_taken, "the switch's write to have its turn", 60)
    after = s.admin("GET", "/members/" + peer["profileId"])
    for kept in ("profileUpdates", "displayName", "aboutMe", "showDistance"):
        expect(after[kept] == peer[kept], f"B's {kept} on the service reads {after[kept]!r}, not {peer[kept]!r}")
    a = s.admin("GET", "/members/" + demo["profileId"])
    expect(a["aboutMe"] == KEPT_ABOUT and a["profileUpdates"] == demo["profileUpdates"] + 1,
           f"A's save was not A's alone: A's about-me reads {a['aboutMe']!r} after {a['profileUpdates']} updates")
    expect(a["showDistance"] == demo["showDistance"], "A's distance switch was written after A signed out")


def coming_back(s):
    """A and B, each in a program of its own, talk (four texts in turn through the input bar) until
    A's last text reads delivered → both quit → B's program, launched again, sends two texts while A's
    is closed, and quits → A's program launched again: the grid without the sign-in screen, B's
    conversation in the inbox with 2 unread, its chat with every earlier text once and in order, the
    delivered mark on A's last, and the two new ones; A's store file holds each once."""
    s.start()
    a, b, demo, peer = both_signed_in(s)
    open_chat(a, peer)
    open_chat_from_grid(b, demo)
    earlier = ["Hello B", "Hello A", "Coffee later?", "Yes at four."]
    for index, text in enumerate(earlier):
        writer, reader = (a, b) if index % 2 == 0 else (b, a)
        send_text(writer, text)
        reader.wait_for("list item", f"Received message, {text}", 60)
    # B's program has read A's texts: A's last carries the delivered mark.
    a.wait_for("list item", f"Your message, delivered, {earlier[-2]}", 120)
    a.quit()
    b.quit()

    later = ["Are you there?", "Call me back."]
    b.launch()
    remembered_on_the_grid(b)
    open_chat_from_grid(b, demo)
    for text in later:
        send_text(b, text)
    # Taken by the chat server before B's program goes.
    b.wait_until(lambda tree: chat_rows(tree)[-1] == f"Your message, sent, {later[-1]}", "B's last text sent", 60)
    b.check_screen("chat with an absent member")
    b.quit()

    a.launch()
    remembered_on_the_grid(a)
    a.tap(tab(a, INBOX_TAB))

    def b_row(tree):
        return next((node for node in rows(tree) if node.name == peer["displayName"]
                     and node.description.endswith(f"Message: {later[-1]}")), None)
    # The rows move while the inbox merges its pages: the row is tapped once it rests.
    settled = {"extents": None, "since": 0.0}

    def b_row_at_rest(tree):
        row = b_row(tree)
        extents = row.extents() if row else None
        if extents != settled["extents"]:
            settled.update(extents=extents, since=time.monotonic())
            return None
        return row if row and time.monotonic() - settled["since"] >= 1 else None
    row = a.wait_until(b_row_at_rest, "B's conversation with the last text, at rest", 120)
    expect(". 2 unread messages." in row.description, f"B's conversation reads {row.description!r}")
    a.check_screen("inbox after coming back")
    a.tap(row)
    a.wait_for(None, lambda name: name.endswith(f" - {peer['displayName']}"), 60)
    a.wait_until(lambda tree: chat_texts(tree) == earlier + later, "the six texts once each, in order", 120)
    marked = [name for name in chat_rows(a.tree()) if name.startswith("Your message, delivered, ")]
    expect(marked == [f"Your message, delivered, {earlier[-2]}"], f"the delivered marks read {marked}")
    a.check_screen("chat after coming back")
    a.quit()

    store = a.store()
    expect(store is not None, "no store file after the relaunch")
    with store:
        stored = [text for (text,) in store.execute(
            "SELECT text FROM ChatMessages WHERE exchangedWithProfileID = ? ORDER BY sentTimestamp",
            (peer["profileId"],))]
    store.close()
    expect(stored == earlier + later, f"the store holds {stored}")


def peer_comes_online(s):
    """A opens the chat of a favourite who is offline: the title says Offline → the favourite writes A,
    and so is online → A's chat connection drops and comes back, and the inbox reads the service's list
    again, which has the favourite online: the title says Online → Back and the inbox: their row says
    Online too."""
    s.start()
    demo, _ = members(s)
    peer = next((member for member in (s.admin("GET", f"/members/{id}") for id in demo["favorites"])
                 if not member["isOnline"] and not member["isAnswering"]), None)
    expect(peer is not None, "A has no favourite who is offline and quiet")
    name = peer["displayName"]
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, peer)
    s.wait_for(None, f"Offline - {name}", 60)

    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "text": ONLINE_NOW})
    s.wait_for("list item", f"Received message, {ONLINE_NOW}", 60)
    expect(s.admin("GET", f"/members/{peer['profileId']}")["isOnline"], f"{name} is not online after writing")
    s.admin("POST", f"/members/{demo['profileId']}/chat-disconnect")
    s.wait_for(None, f"Online - {name}", 180)
    s.check_screen("chat with a member come online")

    # Back from the chat, and from the profile it was opened from.
    def tab_bar(tree):
        inbox = tree.find("page tab", INBOX_TAB)
        if inbox is not None and inbox.showing:
            return True
        back = tree.find("push button", "Back")
        if back is not None:
            s.x.click_now_and_then(*back.centre(), every=3)
        return False
    s.wait_until(tab_bar, "the tab bar again", 60)
    select_tab(s, INBOX_TAB)
    s.wait_until(lambda tree: any(row.name == name and row.description.startswith("User is Online")
                                  for row in rows(tree)), f"{name}'s row online", 60)
    s.quit()


ONLINE_NOW = "Here now"


def another_phone(s):
    """A signed in on two phones (two programs), each with the chat of B (a favourite the sandbox
    does not answer for) open → the second phone sends a text → the first phone's open chat ends
    with it, as A's own and sent → Back twice, the first phone's inbox: B's row names it."""
    s.start()
    first, second = s.programs[0], s.add_program("A on another phone")
    demo, _ = members(s)
    peer = quiet_favourite(s, demo)
    first.launch()
    second.launch()
    signed_in(first, DEMO_EMAIL)
    signed_in(second, DEMO_EMAIL)
    open_chat(first, peer)
    open_chat(second, peer)
    text = "From my other phone"
    send_text(second, text)
    first.wait_until(lambda tree: chat_rows(tree)[-1:] == [f"Your message, sent, {text}"],
                     "the other phone's text at the end of the open chat, sent", 60)
    first.check_screen("chat with a text from the other phone")

    # Back to B's profile, then to the favourites.
    first.tap(first.wait_still("push button", "Back"))
    first.wait_for("push button", "User actions", 60)
    back_to_grid(first)
    select_tab(first, INBOX_TAB)
    first.wait_until(lambda tree: next((row for row in rows(tree) if row.name == peer["displayName"] and
                                        row.description.endswith(f"Message: {text}")), None),
                     "B's row naming the other phone's text", 60)
    first.check_screen("inbox with the other phone's text")
    first.quit()
    second.quit()


def chat_rows(tree):
    """The names of the chat's rows of texts, top to bottom: "Your message[, mark], TEXT" and
    "Received message, TEXT"."""
    shown = [node for node in tree.find_all("list item")
             if node.name.startswith(("Received message, ", "Your message, "))]
    return [node.name for node in sorted(shown, key=lambda node: node.extents()[1])]


def chat_texts(tree, mine=False):
    """The texts of the chat's rows, top to bottom (each without ", "); with `mine`, the member's
    own alone."""
    return [name.rsplit(", ", 1)[1] for name in chat_rows(tree) if not mine or name.startswith("Your message, ")]


def send_text(s, text):
    """Types the text into the chat's field and sends it; waits until it shows as sent, not failed."""
    s.type_into(s.wait_for(None, "Message", 60), text)
    s.tap(s.wait_still("push button", "Send"))
    s.wait_until(lambda tree: any(name.endswith(", " + text) and name.startswith("Your message, ") and
                                  not name.startswith("Your message, not sent, ") for name in chat_rows(tree)),
                 f"{text!r} sent", 60)


def open_chat_from_grid(s, member):
    """The member's tile on the grid (not the own one) → the profile → its chat."""
    s.tap(s.wait_until(lambda tree: next((node for node in tiles(tree)[1:]
                                          if display_name(node) == member["displayName"]), None),
                       f"{member['displayName']}'s tile", 120))
    s.tap(s.wait_still("push button", "Chat", 60))
    s.wait_for("push button", "Options", 60)


def tap_chat_below_the_bar(s):
    """A profile's Chat, tapped where a person sees it. With the details up on a short phone, the
    header holding it has risen under the compact bar at the top of the screen (the bar's own height,
    the Back button's foot): the details are swiped down first."""
    chat = s.wait_still("push button", "Chat")
    bar = sum(s.wait_for("push button", "Back").extents()[1::2])
    if chat.extents()[1] < bar:
        x, _, width, _ = s.tree().find("push button", "Profile details").extents()
        s.x.drag((x + width / 2, bar + 40), (x + width / 2, PHONE_HEIGHTS[s.phone] - 40), steps=20)
        s.wait_until(lambda tree: (lambda found: found and found.extents()[1] >= bar)(
            tree.find("push button", "Chat")), "the details swiped down to bring Chat out from under the bar", 30)
    s.tap(s.wait_still("push button", "Chat"))


def open_from_favourites(s, name):
    """The favourites tab → the tile of that name → the profile."""
    select_tab(s, "Favorites")
    tile = s.wait_until(lambda tree: next((node for node in tiles(tree) if display_name(node) == name), None),
                        f"{name}'s tile among the favourites", 120)
    s.tap(tile)
    s.wait_for("push button", "User actions", 60)
    s.wait_still("image", "User's profile photo", 60)


def open_chat(s, peer):
    """B's profile from the favourites, and its chat."""
    open_from_favourites(s, peer["displayName"])
    s.tap(s.wait_still("push button", "Chat"))
    s.wait_for("push button", "Options", 60)


def back_to_grid(s):
    s.tap(s.wait_still("push button", "Back"))
    s.wait_for("page tab", GRID_TAB, 60)
    s.tap(tab(s, GRID_TAB))


def profile_details(s):
    """What a profile shows of the member below the photo, brought up by a swipe up from the bar at
    its foot to the top of the screen: name, about-me, the attributes (heard by their values) and
    the Instagram handle. The swipe takes the details up whole by itself: on a loaded machine its
    lift may come long enough after its last move to be a finger that rested, and the sheet then
    stays where it was let go, with no glide after it."""
    bar = s.wait_still("push button", "Profile details")
    x, y = bar.centre()
    top = bar.extents()[1]
    s.x.drag((x, y), (x, 20), steps=20)
    s.wait_until(lambda tree: tree.find("push button", "Profile details").extents()[1] < top - 100,
                 "the profile's details to come up", 30)
    s.wait_still("push button", "Profile details")
    tree = s.tree()
    details = tree.find("push button", "Profile details")
    # The header's first label is the name, heard as it reads.
    name = details.find("label")
    about = next((node for node in details.parent.children if node.role == "label" and node.showing), None)
    instagram = tree.find("push button", "Instagram")
    # Each attribute row is heard by its title and value; the height leads them.
    lists = [node for node in about.parent.children if node.role == "filler"] if about else []
    attributes = [node.name for node in lists[0].children] if lists else []
    return {"name": name.name if name else None,
            "about": about.name if about else None,
            "attributes": attributes,
            "instagram": instagram.description if instagram else None}


def tile_photo_box(tile):
    """The upper middle of a tile's photo, clear of the name and marks drawn over its foot."""
    x, y, width, height = tile.extents()
    return int(x + width / 4), int(y + height / 6), int(width / 2), int(height / 3)


def photo_box(s, tree=None):
    photo = (tree or s.tree()).find("image", "User's profile photo")
    x, y, width, height = photo.extents()
    # The middle of the photo, clear of the buttons and labels drawn over its edges.
    return int(x + width / 4), int(y + height / 4), int(width / 2), int(height / 3)


def choose_another_height(s):
    """Puts the keyboard away, opens the height wheel below its row and taps the wheel two rows on;
    answers the height the wheel then shows."""
    s.tap(s.wait_still("push button", "Done"))
    s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go", 30)

    def row(tree):
        found = tree.find(None, lambda name: name.startswith("Height"))
        if found is None:
            s.x.wheel_down(187, 400, 3)
        return found
    s.tap(s.wait_until(row, "the Height row", 60))
    wheel = s.wait_still("spin button", "Height - picker", 30)
    before = wheel.text()
    x, y = wheel.centre()

    last_drag = [0.0]

    def turned(tree):
        shown = tree.find("spin button", "Height - picker")
        if shown is not None and shown.text() not in (before, "", None):
            return True
        if time.monotonic() - last_drag[0] > 2:
            s.x.drag((x, y + 40), (x, y - 30))
            last_drag[0] = time.monotonic()
        return None
    s.wait_until(turned, "the height wheel to turn", 60)
    # The row says what the wheel settled on.
    settled = {"value": None, "since": 0.0}

    def row_value(tree):
        value = tree.find("push button", "Height").description
        if value != settled["value"]:
            settled.update(value=value, since=time.monotonic())
        return value if value not in (None, "", before) and time.monotonic() - settled["since"] > 1 else None
    height = s.wait_until(row_value, "the height row to settle on a height", 60)
    s.check_screen("profile editor, height wheel")
    s.tap(s.wait_for("push button", "Height"))
    s.wait_until(lambda tree: not tree.find("spin button", "Height - picker"), "the height wheel to close", 30)
    return height


def field_below(s, title):
    """The editor's text field of that title, the form scrolled up with the wheel until it shows
    whole."""
    def found(tree):
        field = next((node for node in tree.walk() if node.showing and node.role in ("text", "entry")
                      and node.name.startswith(title)), None)
        if field is None or sum(field.extents()[1::2]) > PHONE_HEIGHTS[s.phone]:
            s.x.wheel_down(187, 300, 3)
            return None
        return field
    return s.wait_until(found, f"the {title} field", 60)


def enabled(node):
    return node if node is not None and node.enabled else None
