"""A message of a megabyte in the open chat."""
from harness.answers import AnswerTimes
from harness.waiting import deadline

from .chat import _answer_to, _answering_member_on_the_grid, _mine
from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, sign_in, wait_for_tiles

# The longest the window may stand still: a person notices, but a loaded machine may take this long.
LONGEST_STALL = 1.0
NOTE = "Tap to read the whole message"


def long_message(s):
    """A member who answers chats sends a text of a megabyte while their chat is open: it arrives as
    a bubble with its beginning and a note, the member scrolls past it, reads it whole a page at a
    time, and sends a reply, which is answered. The window answers all along: no wait for the
    program's answer is over a second."""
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

    text = _megabyte()
    with AnswerTimes(s.application) as answers:
        s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo_id, "type": "text", "text": text},
                seconds=120)
        row = s.wait_until(lambda tree: _long_row(tree), "the long message's row", 120)
        expect(row.name.startswith(f"Received message, {text[:200]}"),
               f"the row does not begin with the text: {row.name[:120]}")
        expect(len(row.name) < 2000, f"the row reads {len(row.name)} characters to a screen reader")
        s.check_screen("chat with a long message")

        # Past it, up and back down, with the wheel.
        messages = s.wait_for("list", "Messages")
        x, y, width, height = messages.extents()
        s.x.wheel_up(x + width / 2, y + height / 2, 15)
        s.x.wheel_down(x + width / 2, y + height / 2, 30)

        # The whole text, a page at a time.
        s.tap(s.wait_until(lambda tree: _long_row(tree), "the long message's row", 60))
        pages = -(-len(text) // 3000)
        s.wait_for(None, f"Page 1 of {pages}", 60)
        s.check_screen("the whole message")
        s.tap(s.wait_still("push button", "Next"))
        s.wait_for(None, f"Page 2 of {pages}", 60)
        s.tap(s.wait_still("push button", "Back"))
        s.wait_for("push button", "Options", 60)

        said = "That was a long one"
        s.type_into(s.wait_for(None, "Message", 60), said)
        s.tap(s.wait_still("push button", "Send"))
        s.wait_until(lambda tree: _mine(tree, said), "the reply sent", 60)
        s.wait_until(lambda tree: _answer_to(tree, said), "the member's answer", 60)
    expect(answers.error is None, f"the program stopped answering: {answers.error}")
    expect(answers.asked > 10, f"only {answers.asked} answers were asked for")
    limit = deadline(LONGEST_STALL)
    expect(answers.longest <= limit, f"the window stood still for {answers.longest:.2f} s (at most {limit:.2f})")
    s.quit()


def _megabyte():
    """A million characters of words and spaces."""
    words = []
    length = 0
    index = 0
    while length < 1_000_000:
        word = f"word{index % 977}"
        words.append(word)
        length += len(word) + 1
        index += 1
    return " ".join(words)[:1_000_000]


def _long_row(tree):
    for node in tree.walk():
        if node.role == "list item" and node.name.startswith("Received message, ") and node.name.endswith(NOTE):
            return node
    return None
