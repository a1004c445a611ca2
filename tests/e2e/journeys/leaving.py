"""Leaving a screen before the service answers: the answer still counts, where the member went, and
for the member who asked only."""
import os

from harness.waiting import StepFailed

from .edit_profile import open_editor, replace_text, text_field
from .members import back_to_grid, members, signed_in
from .settings import log_out, open_settings, scrolled_to
from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, distance_switch_as_kept, expect, field_described,
                    sign_in, tiles, wait_for_tiles)

# What the program writes to its log when a banner of a member who signed out is answered late, and
# when a write of the own profile has its turn after its member signed out.
DROPPED = "StatusMessageQueue: a banner of an ended member session is dropped:"
UNSENT_WRITE = "ProfileUpdateQueue: a write of an ended member session is not sent"

ABOUT = "Saved while I went back."
DEMO_ABOUT = "Showing the sandbox around. Coffee, long walks and good playlists."
A_ABOUT = "Saved once the switch is written."
NEW_EMAIL = "moved@tovrin.test"
NEW_PASSWORD = "sandbox-again"


def back_before_answer(s):
    """The demo member signs in → the own profile → Edit, the service keeping the profile back → a
    new about-me typed, then the profile comes and the about-me stays → Save and at once Back,
    the service keeping the request back: the own profile stays on screen and shows the change once
    the service answers → Settings → Delete Profile, confirmed, and at once Back, the request kept
    back: once the service deletes and answers, the sign-in screen, where the deleted member's
    sign-in is refused."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    # The own profile has its details; the editor's own fetch of them is kept back while the member
    # types, and what the member typed stays when they come.
    s.wait_until(lambda tree: tree.find("label", DEMO_ABOUT, showing=False), "the own profile's about-me", 60)
    profile_path = "/v3/profiles/" + s.member_id(DEMO_EMAIL)
    s.admin("POST", "/held-answers", {"method": "GET", "path": profile_path})
    open_editor(s)
    _wait_for_kept_request(s, "the profile")
    about = text_field(s, "About Me")
    replace_text(s, about, [ABOUT])
    s.admin("POST", "/held-answers/release")
    save = s.wait_until(lambda tree: _enabled(tree.find("push button", "Save")), "Save to be enabled", 60)
    expect(about.text() == ABOUT, f"the about-me typed before the profile came reads {about.text()!r}")
    s.admin("POST", "/held-answers", {"method": "PUT", "path": "/v3/me/profile"})
    s.tap(save)
    _wait_for_kept_request(s, "the save")
    s.tap(s.wait_for("push button", "Back"))
    s.wait_still("push button", "Edit Profile", 60)
    s.check_screen("own profile, its save on the way")
    s.admin("POST", "/held-answers/release")
    s.wait_until(lambda tree: tree.find("label", ABOUT, showing=False),
                 "the own profile to show the new about-me", 60)
    # The answer popped nothing: the own profile is still the screen, not the grid.
    s.wait_still("push button", "Edit Profile", 60)
    _not_on_the_grid(s.tree())
    s.check_screen("own profile after the save's answer")

    s.tap(s.wait_for("push button", "Settings"))
    s.tap(scrolled_to(s, "list item", _delete_row))
    confirm = s.wait_still("push button", "Delete Profile")
    s.check_screen("delete profile alert")
    s.admin("POST", "/held-answers", {"method": "DELETE", "path": "/v3/me/profile"})
    s.tap(confirm)
    _wait_for_kept_request(s, "the deletion")
    s.tap(s.wait_still("push button", "Back"))
    s.wait_still("push button", "Edit Profile", 60)
    s.check_screen("own profile, the deletion on its way")
    s.admin("POST", "/held-answers/release")
    s.wait_for("push button", "Log In", 60)
    s.check_screen("sign-in after the deletion's answer")
    sign_in(s, DEMO_EMAIL, PASSWORD)
    s.wait_for(None, "Email/Password is incorrect", 60)
    s.check_screen("sign-in of the deleted member refused")
    s.quit()


def answers_after_sign_out(s):
    """The demo member (A) opens a chat with a member of the grid and adds a picture from the
    pictures folder, the upload host keeping the upload back → Back, that member's profile, Report,
    Spam, the report kept back → Back, Settings: the distance switch, its write kept back → Back,
    Edit, a new about-me, Save (its write waits for the switch's) and Back → Settings: Email and
    Change Password, each change kept back to be refused → Log Out → A's first favourite (B) signs
    in in the same program → the service answers what it kept: the upload and the two changes
    refused, the report and the switch's write done for A. All of it is A's: B sees and hears none
    of it (no Retry, which tapped would upload A's picture to B's account; no thanks for the report,
    no failed change), and A's save, whose turn came under B, sends nothing: B's profile on the
    service is as it was, with no update taken under B, and A's holds the switch's write alone."""
    s.start()
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    s.double_tap(wait_for_tiles(s, 2)[1])
    s.wait_for("push button", "Options", 60)
    s.admin("POST", "/held-answers", {"method": "POST", "path": "/v3/me/pics", "status": 500})
    s.tap(s.wait_for(None, "My Photos"))
    s.tap(s.wait_still(None, "Add Image", 60))
    s.tap(s.wait_still("push button", "Photo Library"))
    s.tap(s.wait_for(None, "1 Portrait", 60))
    _wait_for_kept_request(s, "the picture's upload")
    s.check_screen("photos pane, the upload on its way")

    back_to_grid(s)
    _report_kept_back(s)
    open_settings(s)
    _distance_and_save_kept_back(s, demo)
    _account_changes_kept_back(s)
    log_out(s)
    signed_in(s, peer["email"], first=False)
    s.check_screen("B's grid, A's answers still kept")
    peer_before = s.admin("GET", "/members/" + peer["profileId"])
    photos_before = peer_before["chatPhotos"]
    s.listen()
    s.admin("POST", "/held-answers/release")

    # The refused upload's answer handled: either a Retry banner shows B A's failure, or the program
    # drops it as A's.
    def handled(tree):
        retry = tree.find("push button", "Retry")
        if retry is not None:
            return retry
        if s.admin("GET", "/members/" + demo["profileId"])["chatPhotos"] != demo["chatPhotos"]:
            return "DEBUG A's upload registered"
        return _logged(s, DROPPED + " Unable to upload image")
    outcome = s.wait_until(handled, "the refused upload's answer to be handled", 60)
    if not isinstance(outcome, str):
        s.check_screen("a Retry of A's upload over B's grid")
        s.tap(outcome)
        s.wait_until(lambda tree: s.admin("GET", "/members/" + peer["profileId"])["chatPhotos"] != photos_before,
                     "the Retry's upload to reach B's account", 60)
        raise StepFailed("B was shown A's failed upload with Retry, and its tap put A's picture in B's chat photos")
    for banner in ("Thank you for your report.", "Unable to change email", "Unable to change password"):
        _dropped_not_shown(s, banner)
    # A's save had its turn once the switch's write answered, under B: it sends nothing.
    s.wait_until(lambda tree: _updates_taken_for_b(s, peer_before) or _logged(s, UNSENT_WRITE),
                 "A's save to have its turn", 60)
    expect(not s.heard("Unable to upload image"), "B heard A's upload failure")
    peer_after = s.admin("GET", "/members/" + peer["profileId"])
    expect(peer_after["chatPhotos"] == photos_before, "B's chat photos changed")
    for kept in ("profileUpdates", "displayName", "aboutMe", "showDistance"):
        expect(peer_after[kept] == peer_before[kept],
               f"B's {kept} on the service reads {peer_after[kept]!r}, not {peer_before[kept]!r}: A's save was "
               f"written onto B's account")
    demo_after = s.admin("GET", "/members/" + demo["profileId"])
    expect(demo_after["chatPhotos"] == demo["chatPhotos"], "A's refused picture was listed among A's chat photos")
    expect(demo_after["showDistance"] != demo["showDistance"], "A's distance switch was not written for A")
    expect(demo_after["profileUpdates"] == demo["profileUpdates"] + 1 and demo_after["aboutMe"] == demo["aboutMe"],
           f"A's save was sent after A signed out: A's about-me reads {demo_after['aboutMe']!r}")
    s.check_screen("B's grid after A's answers")
    s.quit()


def _report_kept_back(s):
    """From the grid: a member's profile → User actions → Report → Spam, the service keeping the
    report back → Back to the grid."""
    s.admin("POST", "/held-answers", {"method": "POST", "path": "/v3/flags/*"})
    s.tap(wait_for_tiles(s, 2)[1])
    s.tap(s.wait_for("push button", "User actions", 60))
    s.tap(s.wait_still("push button", "Report"))
    s.tap(s.wait_still("list item", "Spam"))
    _wait_for_kept_request(s, "the report", 2)
    s.wait_until(lambda tree: not tree.find("list item", "Spam"), "the report sheet to go", 30)
    back_to_grid(s)


def _distance_and_save_kept_back(s, demo):
    """In the settings: the distance switch, its write kept back → Back, Edit, a new about-me, Save,
    which waits for the switch's write, and Back to the settings."""
    s.admin("POST", "/held-answers", {"method": "PUT", "path": "/v3/me/profile"})
    s.tap(distance_switch_as_kept(s, demo["profileId"]))
    _wait_for_kept_request(s, "the distance switch's write", 3)
    s.tap(s.wait_still("push button", "Back"))
    open_editor(s)
    replace_text(s, text_field(s, "About Me"), [A_ABOUT])
    s.tap(s.wait_until(lambda tree: _enabled(tree.find("push button", "Save")), "Save to be enabled", 60))
    s.wait_until(lambda tree: not tree.find("push button", "Save"), "the save to be under way", 30)
    s.check_screen("editor, its save waiting for the switch's")
    s.tap(s.wait_for("push button", "Back"))
    s.tap(s.wait_for("push button", "Settings", 60))


def _account_changes_kept_back(s):
    """In the settings: Email, a new address with the password, and Change Password, each change
    kept back to be refused, and Back each time."""
    changes = (("Email", "/v3/users/email", "Change Email",
                (("New email", NEW_EMAIL, False), ("Current password", PASSWORD, True))),
               ("Change Password", "/v3/users/update-password", "Change Password",
                (("Current password", PASSWORD, True), ("New password", NEW_PASSWORD, True),
                 ("Confirm new password", NEW_PASSWORD, True))))
    for kept, (row, path, button, fields) in enumerate(changes, start=4):
        s.tap(scrolled_to(s, "list item", row))
        s.wait_still("push button", button, 60)
        for title, text, secret in fields:
            s.type_into(s.wait_until(lambda tree: field_described(tree, title), f"the {title} field", 30), text,
                        secret=secret)
        # The keyboard down first, as a person does, so that it covers nothing.
        s.tap(s.wait_for("push button", "Done"))
        s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go down", 30)
        s.admin("POST", "/held-answers", {"method": "POST", "path": path, "status": 500})
        s.tap(s.wait_still("push button", button))
        _wait_for_kept_request(s, f"the {row} change", kept)
        s.check_screen(f"{row} change on its way")
        s.tap(s.wait_for("push button", "Back"))
        s.check_screen(f"DEBUG after back {row}")
        s.wait_for("check box", "Show distance", 60)


def _dropped_not_shown(s, text):
    """Waits until the program dropped the late banner saying `text` as a signed-out member's; it
    must not show."""
    def handled(tree):
        if tree.find(None, text) is not None or s.heard(text):
            raise StepFailed(f"B was shown A's late banner {text!r}")
        return _logged(s, f"{DROPPED} {text}")
    s.wait_until(handled, f"the answer behind {text!r} to be handled", 60)


def _updates_taken_for_b(s, before):
    if s.admin("GET", "/members/" + before["profileId"])["profileUpdates"] != before["profileUpdates"]:
        raise StepFailed("A's save was sent under B's session, onto B's profile")
    return False


def _logged(s, text):
    """The program's log line holding that text, once it is there."""
    with open(os.path.join(s.folder, s.client_log), errors="replace") as file:
        return next((line for line in file if text in line), None)


def _wait_for_kept_request(s, what, kept=1):
    s.wait_until(lambda tree: s.admin("GET", "/held-answers")["kept"] == kept,
                 f"the service to keep {what} back", 60)


def _not_on_the_grid(tree):
    if tiles(tree):
        raise StepFailed("the member was taken to the grid")


def _delete_row(name):
    return name.startswith("Delete Profile")


def _enabled(node):
    return node if node is not None and node.enabled else None
