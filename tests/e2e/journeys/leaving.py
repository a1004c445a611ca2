"""Leaving a screen before the service answers: the answer still counts, where the member went, and
for the member who asked only."""
import os
import re

from harness.waiting import StepFailed

from .edit_profile import UNDER_MODERATION, open_editor, replace_text, send_new_photo, text_field
from .members import back_to_grid, members, signed_in
from .settings import APPROVED, log_out, open_settings, scrolled_to
from .steps import (DEMO_EMAIL, DROPPED, ENDED_SESSION_REQUEST, PASSWORD, answer_location_prompt, display_name,
                    dropped_unseen, expect, kept_back, logged, notice, sign_in, tiles, wait_for_tiles)

ABOUT = "Saved while I went back."
DEMO_ABOUT = "Showing the sandbox around. Coffee, long walks and good playlists."
ADVERTISEMENT = "Close Advertisement"
BANNED = "Your account has been banned"
PENDING = "Pending Approval"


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
    kept_back(s, "the profile")
    about = text_field(s, "About Me")
    replace_text(s, about, [ABOUT])
    # The keys reach the field once the accessibility bridge hands them on: the profile is let
    # through once they have, so that it comes after what was typed.
    s.wait_until(lambda _: about.text() == ABOUT, "the about-me to hold what was typed", 30)
    s.admin("POST", "/held-answers/release")
    save = s.wait_until(lambda tree: _enabled(tree.find("push button", "Save")), "Save to be enabled", 60)
    expect(about.text() == ABOUT, f"the about-me typed before the profile came reads {about.text()!r}")
    s.admin("POST", "/held-answers", {"method": "PUT", "path": "/v3/me/profile"})
    s.tap(save)
    kept_back(s, "the save")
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
    kept_back(s, "the deletion")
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
    pictures folder, the upload host keeping the upload back → Back, Settings, Log Out → A's first
    favourite (B) signs in in the same program → the upload host refuses the kept upload: that
    failure is A's, so B sees no Retry (tapped, were it there, it would upload A's picture to B's
    account) → B's chat photos on the service are as they were, and no photo of A's is anywhere →
    B reports a member of the grid, the service keeping the report back → Back, Settings, Log Out →
    A signs in again → the service takes B's report: its answer is B's, and A hears neither thanks
    nor failure."""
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
    kept_back(s, "the picture's upload")
    s.check_screen("photos pane, the upload on its way")

    back_to_grid(s)
    open_settings(s)
    log_out(s)
    signed_in(s, peer["email"], first=False)
    s.check_screen("B's grid, A's upload still kept")
    photos_before = s.admin("GET", "/members/" + peer["profileId"])["chatPhotos"]
    s.listen()
    s.admin("POST", "/held-answers/release")

    # The refused upload's answer handled: either a Retry banner shows B A's failure, or the program
    # drops it as A's.
    def handled(tree):
        retry = tree.find("push button", "Retry")
        return retry if retry is not None else logged(s, DROPPED)
    outcome = s.wait_until(handled, "the refused upload's answer to be handled", 60)
    if not isinstance(outcome, str):
        s.check_screen("a Retry of A's upload over B's grid")
        s.tap(outcome)
        s.wait_until(lambda tree: s.admin("GET", "/members/" + peer["profileId"])["chatPhotos"] != photos_before,
                     "the Retry's upload to reach B's account", 60)
        raise StepFailed("B was shown A's failed upload with Retry, and its tap put A's picture in B's chat photos")
    expect("Unable to upload image" in outcome, f"the program dropped another banner: {outcome.strip()!r}")
    expect(not s.heard("Unable to upload image"), "B heard A's upload failure")
    expect(s.admin("GET", "/members/" + peer["profileId"])["chatPhotos"] == photos_before,
           "B's chat photos changed")
    expect(s.admin("GET", "/members/" + demo["profileId"])["chatPhotos"] == demo["chatPhotos"],
           "A's refused picture was listed among A's chat photos")
    s.check_screen("B's grid after A's upload was refused")

    s.admin("POST", "/held-answers", {"method": "POST", "path": "/v3/flags/*"})
    s.tap(wait_for_tiles(s, 2)[1])
    s.tap(s.wait_for("push button", "User actions", 60))
    s.tap(s.wait_still("push button", "Report"))
    s.tap(s.wait_still("list item", "Spam"))
    kept_back(s, "the report")
    s.wait_until(lambda tree: not tree.find("list item", "Spam"), "the report sheet to go", 30)
    back_to_grid(s)
    open_settings(s)
    log_out(s)
    signed_in(s, DEMO_EMAIL, first=False)
    s.listen()
    s.admin("POST", "/held-answers/release")
    # Taken after B signed out, the report settles as B's ended session's: its failure is dropped.
    dropped_unseen(s, "Unable to report")
    expect(not s.heard("Thank you for your report."), "A heard the thanks for B's report")
    expect(len(s.admin("GET", "/members/" + peer["profileId"])["reports"]) == 1, "B's report is not on the service")
    s.check_screen("A's grid after B's report was taken")
    s.quit()


def answers_for_the_next_member(s):
    """The demo member (A) double-taps a member of the grid (C) and blocks C from the chat, the service
    keeping the block back → Back → A's photo approval, fetched by the own profile, whose read of A's
    profile the service keeps back to refuse → Settings, Log Out → the service's advertisements on,
    A's first favourite (B) signs in and sends a new photo, which stays under moderation: B's own
    photo is pending approval → the service takes A's block and refuses A's reads: they are A's, so B
    is shown no advertisement, stays on the own profile, and B's photo is still pending → B's reads
    of the own profile kept back → Settings, Log Out → A signs in again → the service bans B and
    answers B's reads, "banned": A is shown no banned screen and stays on the grid."""
    s.start(["--moderation-delay", "-1"])
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)

    chat_peer = next(tile for tile in wait_for_tiles(s, 3)[1:] if display_name(tile) != peer["displayName"])
    s.double_tap(chat_peer)
    s.tap(s.wait_for("push button", "Options", 60))
    block = s.wait_still("push button", "Block")
    s.admin("POST", "/held-answers", {"method": "POST", "path": "/v3/me/blocks/*"})
    s.tap(block)
    kept_back(s, "the block")
    s.check_screen("chat, the block on its way")
    back_to_grid(s)

    own_profile = "/v3/profiles/" + demo["profileId"]
    s.admin("POST", f"/members/{demo['profileId']}/system-messages",
            {"type": "ProfileImageAvailable", "mediaHash": demo["mediaHash"]})
    s.admin("POST", "/held-answers", {"method": "GET", "path": own_profile, "status": 500, "count": 10})
    s.listen()
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_for("push button", "Edit Profile", 60)
    notice(s, APPROVED)
    # The approval reads the own profile as it shows, beside the profile's own read.
    s.wait_until(lambda tree: s.admin("GET", "/held-answers")["kept"] >= 2, "the approval's read to be kept", 60)
    # The banner covers the profile's top buttons until it slides away.
    s.wait_until(lambda tree: not tree.find(None, APPROVED), "the banner to go", 60)
    s.tap(s.wait_for("push button", "Settings"))
    log_out(s)

    s.admin("POST", "/ads", {"enabled": True})
    signed_in(s, peer["email"], first=False)
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    open_editor(s)
    send_new_photo(s)
    s.wait_until(lambda tree: not tree.find(None, UNDER_MODERATION), "the banner to go", 60)
    s.tap(s.wait_still("push button", "Back"))
    s.wait_until(_pending_photo, "B's own photo pending approval", 60)
    s.check_screen("B's own profile, the new photo pending")

    kept = s.admin("GET", "/held-answers")["kept"]
    s.listen()
    s.admin("POST", "/held-answers/release")
    a_requests = (re.compile(r"POST /v3/me/blocks/\S+$"), re.compile(f"GET {own_profile}$"))

    def settled(tree):
        if tree.find("push button", ADVERTISEMENT):
            raise StepFailed("A's block, taken now, showed B its advertisement")
        if tree.find("push button", "Edit Profile", showing=False) is None:
            raise StepFailed("A's block, taken now, took B off the own profile")
        return _settled_as_ended(s, a_requests) >= kept
    s.wait_until(settled, "A's answers to settle as A's", 60)
    for late in ("Unable to block", APPROVED):
        expect(not s.heard(late), f"B heard A's {late!r}")
    expect(s.admin("GET", "/members/" + demo["profileId"])["blocks"], "the service has not taken A's block")
    s.check_screen("B's own profile after A's answers")
    # A's refused read said nothing of B's photo: the own profile, shown anew, marks it pending still.
    back_to_grid(s)
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_until(_pending_photo, "B's own photo still pending approval", 60)

    b_profile = "/v3/profiles/" + peer["profileId"]
    s.admin("POST", "/held-answers", {"method": "GET", "path": b_profile, "count": 10})
    s.tap(s.wait_for("push button", "Settings"))
    s.wait_until(lambda tree: s.admin("GET", "/held-answers")["kept"] >= 1, "B's read to be kept", 60)
    log_out(s)
    signed_in(s, DEMO_EMAIL, first=False)
    s.admin("POST", f"/members/{peer['profileId']}/ban")
    kept = s.admin("GET", "/held-answers")["kept"]
    s.listen()
    s.admin("POST", "/held-answers/release")

    def refused(tree):
        if tree.find(None, BANNED) or s.heard(BANNED):
            raise StepFailed("B's read, refused now as banned, showed A the banned screen")
        return _settled_as_ended(s, (re.compile(f"GET {b_profile}$"),)) >= kept
    s.wait_until(refused, "B's answers to settle as B's", 60)
    wait_for_tiles(s, 2)
    s.check_screen("A's grid after B's banned answers")
    s.quit()


def _pending_photo(tree):
    photo = tree.find("image", "User's profile photo")
    return photo if photo is not None and photo.description == PENDING else None


def _settled_as_ended(s, requests):
    """How many requests the program settled as of an ended member session, among those matching
    one of the patterns ("METHOD /path")."""
    with open(os.path.join(s.folder, s.client_log), errors="replace") as file:
        return sum(1 for line in file if ENDED_SESSION_REQUEST in line and
                   any(request.search(line.rstrip()) for request in requests))


def _not_on_the_grid(tree):
    if tiles(tree):
        raise StepFailed("the member was taken to the grid")


def _delete_row(name):
    return name.startswith("Delete Profile")


def _enabled(node):
    return node if node is not None and node.enabled else None
