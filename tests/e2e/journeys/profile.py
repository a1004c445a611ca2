"""Another member's profile from the grid, and the own one."""
from .settings import back_until_grid, unblock_all
from .steps import (DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, answer_location_prompt, display_name, expect,
                    inbox_rows, notice, sign_in, tab, wait_for_tiles)

# Where a finger taps and swipes on a profile: over the photo, clear of the buttons. Taps on it come
# after a wait for what the tap before did, so that two never make a double tap.
PHOTO = (187, 220)
BEFORE_THE_BLOCK = "Did you get my message?"


def profile(s):
    """The demo member signs in → a member's tile → the profile → favourite (the service keeps it) →
    report with a comment through the sheet's steps (the service keeps it, the banner thanks) →
    cruise mode by a tap on the photo and a swipe up to the grid's next member, favourited too, who
    writes the member a text → block (back on the grid, the service keeps it; the inbox without that
    conversation) → the own tile → the own profile → the settings' Unblock All, nothing else: the
    conversation is back in the inbox with that text. Which member a profile shows is read from the
    service, by the favourite it sends."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    shown = wait_for_tiles(s, 6, "the seeded members' tiles")
    first, following = shown[2], shown[3]

    s.tap(first)
    s.wait_for("push button", "User is not a favorite", 60)
    s.check_screen("another member's profile")
    details_by_the_tree_alone(s)
    # The service names the member favourited: the one of the tile.
    member_id = favourite(s, demo_id)
    _is_member(s, member_id, display_name(first))

    report_with_a_comment(s, demo_id, member_id)

    # A single tap on the photo hides the chrome; a swipe up brings the grid's next member.
    s.x.click(*PHOTO)
    s.wait_until(lambda tree: not tree.find("push button", "User actions"), "the chrome to go", 30)
    s.check_screen("cruise mode")
    s.x.drag((187, 560), (187, 140))
    # The next profile alone on screen, come to rest.
    s.wait_until(lambda tree: len(tree.find_all("image", "User's profile photo")) == 1, "the swipe to end", 30)
    s.wait_still("image", "User's profile photo")
    s.x.click(*PHOTO)
    s.wait_for("push button", "User actions", 30)
    next_id = favourite(s, demo_id)
    blocked = display_name(following)
    _is_member(s, next_id, blocked)
    s.admin("POST", f"/members/{next_id}/messages", {"to": demo_id, "text": BEFORE_THE_BLOCK})
    s.wait_until(lambda tree: any(message["body"] == BEFORE_THE_BLOCK for message in
                                  s.admin("GET", f"/members/{demo_id}/messages?with={next_id}")["messages"]),
                 "the text on the service", 60)

    # The thanks' banner covers the profile's top buttons until it slides away.
    s.wait_until(lambda tree: not tree.find(None, "Thank you for your report."), "the banner to go", 60)
    _choose_user_action(s, "Block")
    s.wait_for("page tab", GRID_TAB, 60)
    s.wait_until(lambda tree: next_id in _listed(s, demo_id, "blocks"), "the block on the service", 60)
    s.check_screen("grid after a block")
    s.tap(tab(s, INBOX_TAB))
    s.wait_until(lambda tree: "selected" in tree.find("page tab", INBOX_TAB).states and inbox_rows(tree) and
                 _conversation_with(tree, blocked) is None, "the inbox without the blocked member", 60)
    s.tap(tab(s, GRID_TAB))

    own = wait_for_tiles(s, 1, "the own tile")[0]
    s.tap(own)
    s.wait_for("push button", "Edit Profile", 60)
    s.check_screen("own profile")
    s.tap(s.wait_for("push button", "Settings"))
    unblock_all(s)
    back_until_grid(s)
    s.tap(tab(s, INBOX_TAB))
    s.wait_until(lambda tree: (row := _conversation_with(tree, blocked)) is not None and
                 row.description.endswith(f"Message: {BEFORE_THE_BLOCK}"),
                 "the blocked member's conversation back in the inbox", 120)
    s.check_screen("inbox after unblocking")
    s.quit()


def details_by_the_tree_alone(s):
    """The header's Press, as a screen reader gives it, brings the details below it up to read; a
    second Press takes them down again."""
    top = s.wait_still("push button", "Profile details").extents()[1]
    for moved, what in ((lambda y: y < top - 100, "up"), (lambda y: abs(y - top) <= 1, "down")):
        s.tree().find("push button", "Profile details").do_action("Press")
        s.wait_until(lambda tree: moved(tree.find("push button", "Profile details").extents()[1]),
                     f"the details to come {what}", 30)
        s.wait_still("push button", "Profile details")
        if what == "up":
            s.check_screen("another member's profile, its details")


def report_with_a_comment(s, reporter_id, reported_id):
    """From the profile of the member reported: Offensive content → Abusive user with a comment; the
    service keeps the report."""
    _choose_user_action(s, "Report")
    s.check_screen("report: reasons")
    s.tap(s.wait_for("list item", "Offensive content"))
    s.wait_for("push button", "Back")
    s.check_screen("report: offensive content")
    s.tap(s.wait_for("list item", "Abusive user"))
    comment = s.wait_until(_comment_field, "the comment field", 30)
    s.wait_until(lambda tree: "focused" in (_comment_field(tree) or comment).current_states(),
                 "the comment to take the keyboard", 30)
    said = "Threatened me in a chat."
    s.x.type(said)
    submit = s.wait_until(lambda tree: _enabled(tree.find("push button", "Submit")), "Submit to be enabled", 30)
    # The counter is named by the figures it shows, as the editor's are, and described by what it counts.
    counted = f"{len(said)}/250"
    s.wait_until(lambda tree: (lambda counter: counter and counter.description == "Character Limit")(
        tree.find(None, counted)), f"the comment's counter to be named {counted}", 30)
    s.check_screen("report: comment")
    s.listen()
    s.tap(submit)
    notice(s, "Thank you for your report.")
    # The sheet slides away as the service is asked; the answer can come first on a busy machine, and
    # a tap meant for the profile would land on the sheet still going.
    s.wait_until(lambda tree: not tree.find("push button", "Submit") and not _comment_field(tree),
                 "the report sheet to go", 30)
    # Its clear layer covers the profile until the sheet has slid away: the profile is heard again then,
    # and only then does a tap reach it.
    s.wait_for("push button", "User actions", 30)
    reports = s.admin("GET", "/members/" + reporter_id)["reports"]
    expect({"profileId": reported_id, "reason": 4, "comment": said} in reports,
           f"the report is not on the service: {reports}")
    expect(comment is not None, "no comment field")


def _comment_field(tree):
    return next((node for node in tree.find_all(None, "Comment") if node.role in ("text", "entry")), None)


def _choose_user_action(s, title):
    s.tap(s.wait_for("push button", "User actions"))
    action = s.wait_still("push button", title)
    s.check_screen("user actions")
    s.tap(action)


def favourite(s, demo_id):
    """Taps the profile's star; answers the id the service added to the member's favourites."""
    before = _listed(s, demo_id, "favorites")
    s.tap(s.wait_for("push button", "User is not a favorite", 30))
    s.wait_for("push button", "User is a favorite", 60)
    added = s.wait_until(lambda tree: _listed(s, demo_id, "favorites") - before, "the favourite on the service", 60)
    return next(iter(added))


def _is_member(s, member_id, name):
    shown = s.admin("GET", "/members/" + member_id)["displayName"]
    expect(shown == name, f"the profile shown is {shown}'s, not {name}'s")


def _conversation_with(tree, name):
    return next((row for row in inbox_rows(tree) if row.name == name), None)


def _enabled(node):
    return node if node is not None and node.enabled else None


def _listed(s, member_id, kind):
    return set(s.admin("GET", "/members/" + member_id)[kind])
