"""The chat screen, opened from the grid."""
from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, display_name, expect, sign_in, tiles,
                    wait_for_tiles)


def chat(s):
    """A double tap on the tile of a member who answers chats opens the chat with them; what they
    send arrives as a row, a place of theirs opens its map, their profile's chat button comes back
    to the chat; blocking them, at once, goes back to the grid."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    demo_id = s.member_id(DEMO_EMAIL)
    wait_for_tiles(s, 4)
    peer, tile = s.wait_until(lambda tree: _answering_member_on_the_grid(s, tree, demo_id),
                              "the tile of a member who answers chats", 60)

    s.double_tap(tile)
    s.wait_for("push button", "Options", 60)
    s.wait_for(None, f"Online - {peer['displayName']}", 60)
    s.check_screen("chat")

    text = "Are you near the river?"
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "text", "text": text})
    s.wait_for("list item", f"Received message, {text}", 60)
    s.check_screen("chat with a message")

    # A place opens its map; one without a readable position says so and opens nothing.
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "map"})
    s.tap(s.wait_still("list item", "Received message, location", 60))
    s.wait_for(None, "Map", 60)
    s.check_screen("place")
    s.tap(s.wait_still("push button", "Back"))
    s.wait_for("push button", "Options", 60)
    s.admin("POST", f"/members/{peer['profileId']}/messages",
            {"to": demo_id, "type": "map", "position": False})
    s.wait_for("list item", "Received message, Location unavailable", 60)

    # The peer's profile from the options; its chat button comes back to this same chat.
    s.tap(s.wait_still("push button", "Options"))
    s.tap(s.wait_still("push button", "View Profile"))
    s.wait_for("push button", "Chat", 60)
    s.check_screen("the peer's profile")
    s.tap(s.wait_still("push button", "Chat"))
    s.wait_for("push button", "Options", 60)
    s.wait_for("list item", f"Received message, {text}", 60)

    s.tap(s.wait_still("push button", "Options"))
    s.tap(s.wait_still("push button", "Block"))
    s.wait_until(lambda tree: tree.find("push button", "Options") is None and len(tiles(tree)) >= 2,
                 "the grid again after the block", 60)
    blocked = s.admin("GET", f"/members/{demo_id}")["blocks"]
    expect(peer["profileId"] in blocked, f"the service does not list {peer['profileId']} as blocked: {blocked}")
    s.check_screen("grid after a block")
    s.quit()


def _answering_member_on_the_grid(s, tree, demo_id):
    """A member who answers chats (the seeded ones right after the demo member) whose name only one
    tile on screen carries, with that tile."""
    shown = tiles(tree)
    for profile_id in range(int(demo_id) + 1, int(demo_id) + 6):
        member = s.admin("GET", f"/members/{profile_id}")
        if not member or not member.get("isAnswering"):
            continue
        named = [node for node in shown if display_name(node) == member["displayName"]]
        if len(named) == 1:
            return member, named[0]
    return None
