"""The own profile edited: a new name and about-me saved and shown, a new photo through the
picker, cropper and thumbnail picker to moderation."""
from harness.program import PHONE, PHONE_HEIGHTS

from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, notice, sign_in, wait_for_tiles

NAME = "Sam Edited"
ABOUT_LINES = ("Cyclist and baker.", "Ask me about sourdough.")
UNDER_MODERATION = "Your new profile image is under moderation"


def edit_profile(s):
    """The demo member signs in → the own tile → the own profile → Edit → the name and a two-line
    about-me replaced → Save: the service keeps the name, the own profile shows both → Edit → My
    Tribes' options list and back → the photo → Photo Library → a picture of the sandbox's folder →
    Escape on the picker's Photos: the editor → the picture again → Crop Image: its handle, reached by
    Tab, a slider valued by the frame's size that the arrow keys resize → Escape: the editor → the
    picture again → crop → thumbnail, the picture heard there: the banner says it is under moderation
    and the service holds it so."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    open_editor(s)
    s.check_screen("profile editor")

    replace_text(s, text_field(s, "My Name"), [NAME])
    replace_text(s, text_field(s, "About Me"), ABOUT_LINES)
    s.check_screen("profile editor, changed")
    s.tap(s.wait_until(lambda tree: _enabled(tree.find("push button", "Save")), "Save to be enabled", 60))
    s.wait_for("push button", "Edit Profile", 120)
    s.wait_until(lambda tree: s.admin("GET", "/members/" + demo_id)["displayName"] == NAME,
                 "the new name on the service", 60)
    about = s.admin("GET", "/members/" + demo_id)["aboutMe"]
    expect(about == "\n".join(ABOUT_LINES), f"the service keeps the about-me as {about!r}")
    # The about-me in the details below the photo, a swipe away; its lines heard on one.
    s.wait_until(lambda tree: tree.find("label", " ".join(ABOUT_LINES), showing=False),
                 "the own profile to show the new about-me", 60)
    s.check_screen("own profile, edited")

    open_editor(s)
    # The row lies below the fold: the form scrolled up until it shows.
    def tribes(tree):
        row = tree.find("push button", "My Tribes")
        if row is None:
            s.x.wheel_down(187, 400, 3)
        return row
    s.tap(s.wait_until(tribes, "the My Tribes row", 60))
    s.wait_still("push button", "Back")
    s.check_screen("options list")
    s.tap(s.wait_for("push button", "Back"))
    s.wait_for("push button", "Save", 60)

    photo_steps_left_by_keys(s)
    send_new_photo(s)
    awaiting = s.admin("GET", "/members/" + demo_id)["photosAwaitingModeration"]
    expect(len(awaiting) == 1, f"the service holds {awaiting} for moderation, not the new photo")
    s.quit()


def photo_steps_left_by_keys(s):
    """The picker and the cropper are left by Escape as by their Cancel; the cropper's handle is
    reached by Tab and resized by the arrow keys, heard by the frame's size."""
    _photo_library(s)
    s.wait_for(None, "1 Portrait", 60)
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("push button", "Save") and not tree.find(None, "1 Portrait"),
                 "Escape to leave the picker for the editor", 60)
    _photo_library(s)
    s.tap(s.wait_for(None, "1 Portrait", 60))
    s.wait_for(None, "Crop Image", 120)
    handle = s.tab_to("slider", "Crop Handle")
    size = handle.description
    s.press_key("Left")
    s.wait_until(lambda tree: (lambda now: now and now.description != size)(tree.find("slider", "Crop Handle")),
                 f"the Left key to make the crop frame of {size} smaller", 30)
    s.press_key("Escape")
    s.wait_until(lambda tree: tree.find("push button", "Save") and not tree.find(None, "Crop Image"),
                 "Escape to leave the cropper for the editor", 60)


def _photo_sources(s):
    """The editor's photo, whole below the navigation bar (64 points: a photo half under it takes no
    tap at its centre), tapped: its sheet's Photo Library."""
    def photo(tree):
        found = tree.find("push button", "Profile photo")
        if found is None or found.extents()[1] < 64:
            s.x.wheel_up(187, 400, 3)
            return None
        return found
    s.wait_until(photo, "the photo", 60)
    s.tap(s.wait_still("push button", "Profile photo"))
    return s.wait_still("push button", "Photo Library")


def _photo_library(s):
    s.tap(_photo_sources(s))


def send_new_photo(s):
    """From the editor: the photo → Photo Library → a picture of the sandbox's folder → crop →
    thumbnail, until the banner says it is under moderation."""
    library = _photo_sources(s)
    s.check_screen("photo source sheet")
    s.tap(library)
    picture = s.wait_for(None, "1 Portrait", 60)
    s.check_screen("image picker")
    s.tap(picture)
    s.wait_for(None, "Crop Image", 120)
    s.check_screen("cropper")
    s.tap(s.wait_for("push button", "Done"))
    s.wait_for(None, "Select Thumbnail", 120)
    s.wait_for("image", "Photo", 60)
    s.check_screen("thumbnail picker")
    s.listen()
    s.tap(s.wait_for("push button", "Done"))
    notice(s, UNDER_MODERATION, 120)
    s.check_screen("editor, photo under moderation")


def open_editor(s):
    s.tap(s.wait_for("push button", "Edit Profile", 60))
    # Save comes with the editor, disabled until the profile has loaded and something changed.
    s.wait_for("push button", "Save", 60)
    s.wait_still("push button", "Back")


def text_field(s, title):
    """The editor's text field of that title once it shows. On the narrowest phone the keys of the
    field before can lie over it whole: then the keys are lowered first, as a person does who wants
    to tap it."""
    def found(tree):
        field = next((node for node in tree.walk() if node.showing and node.role in ("text", "entry")
                      and node.name.startswith(title)), None)
        if field is None and tree.find("push button", "Done"):
            _lower_the_keyboard(s)
        return field
    return s.wait_until(found, f"the {title} field", 60)


def replace_text(s, field, lines):
    # Read where it rests: the form may still be moving from the wheel that brought it up. The field
    # itself, not its name: the name counts the characters, and the profile may fill it meanwhile.
    s.resting_extents(field)
    # On the narrowest phone the keyboard of the field before covers it: Done first, as a person does.
    done = s.tree().find("push button", "Done")
    if done and _middle(field) > done.extents()[1]:
        s.tap(done)
        s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go down", 30)
    s.tap(field)
    s.wait_until(lambda tree: "focused" in field.current_states(), f"{field.label()} to take the keyboard", 30)
    s.x.key("ctrl+a", "BackSpace")
    for index, line in enumerate(lines):
        if index:
            s.x.key("Return")
        s.x.type(line)


def _middle(node):
    x, y, width, height = node.extents()
    return y + height / 2


def _enabled(node):
    return node if node is not None and node.enabled else None



def typing_at_the_end(s):
    """The own profile's editor: a tap beyond the end of the name at the top of the form, then of the
    Facebook handle at its foot, and a few keys: they add to the end of what the service holds, also
    in the Facebook field, which the keyboard coming up has to move."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    open_editor(s)
    typed = "zz"
    for title, at_the_foot in (("My Name", False), ("Facebook", True)):
        find = _at_the_foot if at_the_foot else text_field
        field = find(s, title)
        value = s.wait_until(lambda tree: field.text(), f"the profile's {title}", 60)
        x, y, width, height = s.resting_extents(field)
        s.x.click(x + width - 8, y + height / 2)
        s.wait_until(lambda tree: "focused" in field.current_states(), f"{title} to take the keyboard", 30)
        if at_the_foot:
            s.wait_until(lambda tree: s.resting_extents(field)[1] < y - height,
                         f"{title} to move above the keyboard", 30)
        s.x.type(typed)
        s.wait_until(lambda tree: len(field.text()) == len(value + typed), f"{title} to take the keys", 30)
        expect(field.text() == value + typed, f"typing beyond the end of {value!r} gave {field.text()!r}")
        s.check_screen(f"profile editor, {title} typed at its end")
        _lower_the_keyboard(s)
    s.quit()


def _at_the_foot(s, title):
    """The editor's text field of that title, the form scrolled with the wheel to its end first, so
    that the last fields lie where the keyboard comes up."""
    height = PHONE_HEIGHTS[PHONE]
    x = 187 if PHONE != "320" else 160
    last = {"top": None}

    def found(tree):
        node = next((node for node in tree.walk() if node.showing and node.role in ("text", "entry")
                     and node.name.startswith(title)), None)
        top = node.extents()[1] if node else None
        if node is None or top != last["top"] or sum(node.extents()[1::2]) > height:
            last["top"] = top
            s.x.wheel_down(x, height / 2, 5)
            return None
        return node
    return s.wait_until(found, f"the {title} field at the foot of the form", 60)


def _lower_the_keyboard(s):
    s.tap(s.wait_still("push button", "Done"))
    s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go down", 30)
