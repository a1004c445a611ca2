"""Settings from the own profile, the service's notices, and signing out for another member."""
from harness.waiting import StepFailed

from .edit_profile import open_editor, replace_text, text_field
from .steps import (DEMO_EMAIL, GRID_TAB, PASSWORD, answer_location_prompt, display_name, distance_switch_as_kept,
                    dropped_unseen, expect, field_described, is_on, kept_back, notice, sign_in, tab, tiles,
                    wait_for_tiles)

ANNOUNCEMENT = "Maintenance tonight"
SECOND_ANNOUNCEMENT = "Maintenance over"
APPROVED = "Your profile photo has been approved!"
CENSORED = "Your profile has been censored for containing banned words."
# The account changes: the settings' row, the request, the form's button and its fields (title, text,
# whether secret), and the banner of a refusal.
EMAIL_CHANGE = ("Email", "/v3/users/email", "Change Email",
                (("New email", "moved@tovrin.test", False), ("Current password", PASSWORD, True)),
                "Unable to change email")
PASSWORD_CHANGE = ("Change Password", "/v3/users/update-password", "Change Password",
                   (("Current password", PASSWORD, True), ("New password", "sandbox-again", True),
                    ("Confirm new password", "sandbox-again", True)),
                   "Unable to change password")


def settings(s):
    """An announcement posted on the admin interface shows over the grid → OK → a photo approval
    posted for the member: the own profile, opened from the own tile, shows it → Settings → the
    distance switch (the service keeps it) and the unit sheet → Change Password, first with a
    confirmation that differs (the keys come back to it, presented with its error), then the service
    keeping the change back to refuse it → Log Out → the sign-in screen → a favourite of the demo member
    signs in: the grid with that member's own tile and the announcement again (what was seen went
    with the sign-out), and the demo member's refused change, answered now, shows nothing → Email,
    the change kept back to be refused → Log Out → the demo member again, with the "trace=" prefix:
    the favourite's refused change shows nothing → Settings → Debug → Set Location: the debug
    location screen → each notice once across a relaunch."""
    s.start()
    s.admin("POST", "/broadcasts", {"title": ANNOUNCEMENT, "body": "The service pauses at ten."})
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    _dismiss_announcement(s, "announcement over the grid")
    wait_for_tiles(s, 2)

    demo = s.admin("GET", "/members/" + demo_id)
    s.admin("POST", f"/members/{demo_id}/system-messages",
            {"type": "ProfileImageAvailable", "mediaHash": demo["mediaHash"]})
    s.listen()
    s.tap(tiles(s.tree())[0])
    s.wait_for("push button", "Edit Profile", 60)
    notice(s, APPROVED)
    s.check_screen("own profile with a photo approval")
    expect(not s.admin("GET", "/members/" + demo_id)["pendingSystemMessages"],
           "the approval is still pending on the service")
    # The banner covers the profile's top buttons until it slides away.
    s.wait_until(lambda tree: not tree.find(None, APPROVED), "the banner to go", 60)

    s.tap(s.wait_for("push button", "Settings"))
    s.wait_for("check box", _distance_switch, 60)
    s.check_screen("settings")
    _switch_distance(s, demo_id, distance_switch_as_kept(s, demo_id))
    _choose_metric(s)
    change_kept_back(s, PASSWORD_CHANGE, differing="Oops, your passwords don't match")

    log_out(s)
    other_id = demo["favorites"][0]
    other = s.admin("GET", "/members/" + other_id)
    sign_in(s, f"member{other_id}@tovrin.test", PASSWORD)
    # The phone's permission stays with the application, whoever signs in.
    if s.wait_until(lambda tree: tree.find("push button", "Allow While Using App") or tree.find(None, ANNOUNCEMENT),
                    "the location prompt or the announcement", 120).name != ANNOUNCEMENT:
        answer_location_prompt(s, allow=True)
    # The demo member's change is answered in the favourite's session: it is not theirs to hear of.
    answered_late(s, PASSWORD_CHANGE)
    _dismiss_announcement(s, "announcement for another member")
    own = wait_for_tiles(s, 2)[0]
    expect(display_name(own) == other["displayName"],
           f"the first tile is {display_name(own)}'s, not the member's own ({other['displayName']})")
    s.check_screen("grid of another member")

    # Out again, and in with the "trace=" prefix: the settings gain a Debug menu, which leads to the
    # debug location screen.
    open_settings(s)
    change_kept_back(s, EMAIL_CHANGE)
    log_out(s)
    sign_in(s, "trace=" + DEMO_EMAIL, PASSWORD)
    # What was seen went with the sign-out: the announcement shows again, in the demo member's
    # session, where the favourite's change is answered.
    s.wait_for(None, ANNOUNCEMENT, 120)
    answered_late(s, EMAIL_CHANGE)
    _dismiss_announcement(s, "announcement after signing in again")
    open_settings(s)
    s.tap(s.wait_for("push button", "Debug", 60))
    set_location = s.wait_still("push button", "Set Location")
    s.check_screen("settings' debug menu")
    s.tap(set_location)
    s.wait_until(_address_field, "the debug location screen's address field", 60)
    s.check_screen("debug location")
    s.quit()
    each_notice_once(s, demo_id)


def each_notice_once(s, demo_id):
    """A second announcement while the program is closed → relaunch: the grid shows it alone (the
    first, seen, would come before it) → a censored profile posted for the member: the own profile
    shows the notice with Edit your profile, which opens the editor; the service hands it out once."""
    s.admin("POST", "/broadcasts", {"title": SECOND_ANNOUNCEMENT, "body": "The service is back."})
    s.launch()

    def second_alone(tree):
        if tree.find(None, ANNOUNCEMENT):
            raise StepFailed("the announcement seen before showed again")
        return tree.find(None, SECOND_ANNOUNCEMENT)
    s.wait_until(second_alone, "the second announcement", 120)
    _dismiss_announcement(s, "second announcement after a relaunch", SECOND_ANNOUNCEMENT)

    s.admin("POST", f"/members/{demo_id}/system-messages", {"type": "ProfileDetailsModerated", "message": "Banned"})
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_for("push button", "Edit Profile", 60)
    # The notice hides 5 s after it shows, which a loaded machine's readings and audit can outlast:
    # its text and button are read in one reading and the button tapped at once.
    fix = s.wait_until(lambda tree: tree.find(None, CENSORED) and tree.find("push button", "Edit your profile"),
                       "the censored notice with Edit your profile", 60)
    s.tap_while_shown(fix)
    s.wait_for("push button", "Save", 60)
    expect(not s.admin("GET", "/members/" + demo_id)["pendingSystemMessages"],
           "the notice is still pending on the service")
    s.check_screen("editor from a notice")
    s.quit()


def unblock_all(s):
    """Settings' Unblock All, and its sheet's Unblock All."""
    s.tap(scrolled_to(s, "list item", "Unblock All"))
    confirm = s.wait_still("push button", "Unblock All", 30)
    s.check_screen("unblock all sheet")
    s.listen()
    s.tap(confirm)
    notice(s, "Unblock successful!")


def back_until_grid(s):
    """Back, screen after screen, until the tabs show; then the grid's tab."""
    def grid(tree):
        if tree.find("page tab", GRID_TAB):
            return True
        back = tree.find("push button", "Back")
        if back is not None and back.enabled:
            x, y = back.centre()
            s.x.click_now_and_then(x, y, every=3)
        return False
    s.wait_until(grid, "the grid", 60)
    s.tap(tab(s, GRID_TAB))


def change_kept_back(s, change, differing=None):
    """From the settings: the change's row → its form filled and sent, as a person does (with
    `differing`, the error its last field says when typed differently: sent so first, the keys come
    back to that field, presented with its error, and it is typed again), the service keeping the
    change back to refuse it once released → Back to the settings."""
    row, path, button, fields, _ = change
    s.tap(scrolled_to(s, "list item", row))
    s.wait_still("push button", button, 60)
    for title, text, secret in fields:
        wrong = differing and title == fields[-1][0]
        s.type_into(s.wait_until(lambda tree: field_described(tree, title), f"the {title} field", 30),
                    text + "x" if wrong else text, secret=secret)
    _keyboard_down(s)
    if differing:
        title, text, _ = fields[-1]
        s.watch_presentations()
        s.watch_appearances()
        s.tap(s.wait_still("push button", button))
        s.wait_heard_presented(title, differing, 30)
        # The keys come back with the keyboard, heard as it appears, never key by key.
        s.wait_heard_appearing("panel", "Keyboard", 30)
        s.appearances.said()  # what came before is taken in
        keys = [name for role, name in s.appearances.heard_objects
                if role == "push button" and (len(name) == 1 or name in ("shift", "delete", "space"))]
        expect(not keys, f"the keyboard's keys were heard appearing one by one: {keys}")
        s.check_screen(f"{row} form in error")
        s.x.key("ctrl+a", "BackSpace")
        s.x.type(text)
        _keyboard_down(s)
    s.admin("POST", "/held-answers", {"method": "POST", "path": path, "status": 500})
    s.tap(s.wait_still("push button", button))
    kept_back(s, f"the {row} change")
    s.check_screen(f"{row} change on its way")
    s.tap(s.wait_for("push button", "Back"))
    s.wait_for("list item", row, 60)


def _keyboard_down(s):
    """The keyboard down first, as a person does, so that it covers nothing."""
    s.tap(s.wait_for("push button", "Done"))
    s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go down", 30)


def own_writes_kept_back(s, member_id, about):
    """From the grid: the own profile → Edit → the about-me replaced → Save, the service keeping the
    write back → Back → Settings → the distance switch, whose write waits for the save's answer."""
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    open_editor(s)
    replace_text(s, text_field(s, "About Me"), [about])
    save = s.wait_until(lambda tree: (lambda node: node if node and node.enabled else None)(
        tree.find("push button", "Save")), "Save to be enabled", 60)
    s.admin("POST", "/held-answers", {"method": "PUT", "path": "/v3/me/profile"})
    s.tap(save)
    kept_back(s, "the editor's save")
    s.tap(s.wait_for("push button", "Back"))
    s.tap(s.wait_for("push button", "Settings", 60))
    s.tap(distance_switch_as_kept(s, member_id))
    s.check_screen("settings, the distance switch's write waiting for the save's")


def answered_late(s, change):
    """The service refuses the change it kept, once another member is signed in: the refusal is
    dropped, neither shown nor heard."""
    s.listen()
    s.admin("POST", "/held-answers/release")
    dropped_unseen(s, change[-1])


def open_settings(s):
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_for("push button", "Edit Profile", 60)
    s.tap(s.wait_for("push button", "Settings"))
    s.wait_for("check box", _distance_switch, 60)


def _address_field(tree):
    return next((node for node in tree.walk() if node.showing and node.role in ("text", "entry") and
                 node.name == "Address"), None)


def _dismiss_announcement(s, screen, title=ANNOUNCEMENT):
    s.wait_for(None, title, 120)
    ok = s.wait_still("push button", "OK")
    s.check_screen(screen)
    s.tap(ok)
    s.wait_until(lambda tree: not tree.find(None, title), "the announcement to go", 30)


def _distance_switch(name):
    # One name whatever it shows: its checked state says on or off.
    return name == "Show distance"


def _switch_distance(s, member_id, switch):
    was_on = is_on(switch)
    s.tap(switch)
    s.wait_until(lambda tree: _settled_switch(tree, not was_on), "the switch to turn and be saved", 60)
    expect(s.admin("GET", "/members/" + member_id)["showDistance"] == (not was_on),
           "the service did not keep the distance setting")


def _settled_switch(tree, on):
    switch = tree.find("check box", _distance_switch)
    return switch is not None and switch.enabled and is_on(switch) == on


def _choose_metric(s):
    s.tap(s.wait_for("list item", lambda name: name.startswith("Unit System")))
    metric = s.wait_still("push button", "Metric")
    s.check_screen("unit system sheet")
    s.tap(metric)
    s.wait_until(lambda tree: not tree.find("push button", "Metric") and _unit_row_reads(tree, "Metric"),
                 "the unit row to read Metric", 30)


def _unit_row_reads(tree, text):
    row = tree.find("list item", lambda name: name.startswith("Unit System"))
    return row is not None and text in (row.name + " " + (row.value() or "") + " " + (row.text() or ""))


def scrolled_to(s, role, name):
    """Scrolls the settings down with the wheel until that control shows; answers it at rest."""
    def shown(tree):
        found = tree.find(role, name)
        if found is None:
            s.x.wheel_down(187, 400, 5)
        return found
    s.wait_until(shown, f"a {role} named {name!r} in the settings", 60)
    return s.wait_still(role, name)


def log_out(s):
    s.tap(scrolled_to(s, "push button", "Log Out"))
    s.wait_for("push button", "Log In", 60)
