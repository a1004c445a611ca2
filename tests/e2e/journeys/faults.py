"""Faults on the way: the service failing, a session expiring mid-chat, the program killed, the chat
server killed."""
import os
import re
import signal
import threading

from harness.waiting import StepFailed

from .account import remembered_on_the_grid
from .inbox import NEW_MESSAGES, rows
from .members import chat_rows, chat_texts, members, open_chat, send_text, signed_in
from .steps import DEMO_EMAIL, GRID_TAB, INBOX_TAB, expect, tab, wait_for_tiles

CONVERSATIONS = "/v3/me/conversations"
RETRY_TEXT = "Unable to load more messages"
BURST = 50


def service_faults(s):
    """The demo member chats with B (messages from the admin interface) → the session expires on the
    admin interface → B's profile from the chat's options, B's star tapped: the refused request
    renews the session silently and goes through → the star again → back in the chat B's next
    message arrives → quit → the web service answers 503 for the conversation list → relaunch →
    the inbox: the stored rows with the retry message → the service mended → Retry: the list asked
    again and answered, the message gone."""
    s.start(["--log"])
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, peer)
    say(s, peer, demo, "Before the expiry")

    s.admin("POST", f"/members/{demo['profileId']}/expire-sessions")
    seen = len(_requests(s))
    s.tap(s.wait_for("push button", "Options"))
    view_profile = s.wait_still("push button", "View Profile")
    s.check_screen("chat options")
    s.tap(view_profile)
    # The star asks the service: the first call after the expiry.
    s.tap(s.wait_still("push button", "User is a favorite", 60))
    s.wait_until(lambda tree: _still_signed_in(tree) and tree.find("push button", "User is not a favorite"),
                 "B's star to go out", 60)
    s.wait_until(lambda tree: peer["profileId"] not in _favourites(s, demo), "B out of A's favourites", 60)
    expect(_renewed(_requests(s)[seen:]), f"no renewal after a refused request: {_requests(s)[seen:]}")
    s.tap(s.wait_for("push button", "User is not a favorite"))
    s.wait_until(lambda tree: peer["profileId"] in _favourites(s, demo), "B back in A's favourites", 60)
    s.tap(s.wait_still("push button", "Chat"))
    s.wait_for("push button", "Options", 60)
    say(s, peer, demo, "After the expiry")
    s.check_screen("chat after the session was renewed")
    s.print_memory("with the grid and a chat open")
    s.quit()

    s.admin("POST", "/server-errors", {"method": "GET", "path": CONVERSATIONS, "status": 503})
    s.launch()
    remembered_on_the_grid(s)
    s.tap(tab(s, INBOX_TAB))
    stored = s.wait_until(rows, "the stored conversations", 120)
    # The store kept the peers' records with the rows: the first reading names each row by its peer.
    unnamed = [row.description for row in stored if row.name in ("", "Conversation")]
    expect(not unnamed, f"stored rows read without their peer: {unnamed}")
    # The banner hides 5 s after it shows, which a loaded machine's readings and audit can outlast:
    # its button and text are read in one reading, the service mended once the place where the
    # button rests is known, and the button tapped there at once; the screen is audited after.
    retry = s.wait_until(_retry_banner, "the retry message with its button", 120)
    mended = {}

    def mend():
        # Counted first: whatever is answered after the count was asked of the mended service.
        mended["requests"] = len(_requests(s, CONVERSATIONS))
        s.admin("DELETE", "/server-errors")
    s.watch_appearances()
    s.tap_while_shown(retry, first=mend)
    seen = mended["requests"]
    expect(any(line.endswith("→ 503") for line in _requests(s, CONVERSATIONS)[:seen]),
           "no conversation list was refused")

    # From the third refused call the service backs off for up to ten seconds, refusing at once
    # without a request: a Retry tapped then fails again, and the banner shows again, heard as it
    # comes. The member taps it again.
    def answered(tree):
        if any(line.endswith("→ 200") for line in _requests(s, CONVERSATIONS)[seen:]):
            return True
        again = _retry_banner(tree) if s.appeared("notification", _is_retry_text) else None
        if again:
            s.watch_appearances()
            s.tap_while_shown(again)
        return False
    s.wait_until(answered, "the conversation list asked again and answered", 60)
    s.wait_until(lambda tree: not tree.find(None, lambda name: name.startswith(RETRY_TEXT)),
                 "the retry message to go", 60)
    expect(len(rows(s.tree())) >= len(stored), "conversations went from the inbox")
    s.check_screen("inbox after the retry")
    s.quit()


def _is_retry_text(name):
    return name.startswith(RETRY_TEXT)


def _retry_banner(tree):
    retry = tree.find("push button", "Retry")
    return retry if retry and tree.find(None, lambda name: name.startswith(RETRY_TEXT)) else None


def killed_mid_burst(s):
    """The demo member's chat with B open → B sends fifty messages through the admin interface and
    the program is killed (SIGKILL) once some show → relaunch: the store opens, the chat shows the
    last of them → in the store file every message once."""
    s.start()
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, peer)
    texts = [f"Burst {number:02d}" for number in range(1, BURST + 1)]
    failures = []

    def send():
        try:
            for text in texts:
                s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "text": text})
        except Exception as error:  # reported by the journey, which waits for this thread
            failures.append(error)
    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    shown = s.wait_until(lambda tree: _shown(tree, texts) if len(_shown(tree, texts)) >= 5 else None,
                         "some of the burst in the chat", 120)
    s.kill()
    print(f"e2e: killed with {len(shown)} of {BURST} shown: {', '.join(sorted(shown))}", flush=True)
    sender.join(timeout=300)
    expect(not sender.is_alive() and not failures, f"the burst was not sent whole: {failures}")

    s.launch()
    remembered_on_the_grid(s)
    open_chat(s, peer)
    s.wait_for("list item", f"Received message, {texts[-1]}", 120)
    visible = [node.name for node in s.tree().find_all("list item") if node.name.startswith("Received message, Burst")]
    expect(len(visible) == len(set(visible)), f"the chat shows messages twice: {visible}")
    # Read where the rows stand once the list has stopped moving.
    s.wait_still("list item", f"Received message, {texts[-1]}", 60)
    in_rows = _burst_rows(s.tree())
    expect(in_rows == sorted(in_rows), f"the burst shows out of order after the relaunch: {in_rows}")
    s.check_screen("chat after the relaunch")
    s.print_memory("with the grid and a chat open")
    s.quit()

    store = s.store()
    expect(store is not None, "no store file after the relaunch")
    with store:
        counts = dict(store.execute(
            "SELECT text, COUNT(*) FROM ChatMessages WHERE exchangedWithProfileID = ? AND text LIKE 'Burst %' "
            "GROUP BY text", (peer["profileId"],)).fetchall())
        # The order the chat reads them back in: by the time stamp they were sent with.
        stored = [text for (text,) in store.execute(
            "SELECT text FROM ChatMessages WHERE exchangedWithProfileID = ? AND text LIKE 'Burst %' "
            "ORDER BY sentTimestamp, rowid", (peer["profileId"],)).fetchall()]
    store.close()
    wrong = {text: counts.get(text, 0) for text in texts if counts.get(text, 0) != 1}
    expect(not wrong, f"the store holds these messages other than once: {wrong}")
    expect(stored == texts, f"the store holds the burst out of order: {stored}")


def _burst_rows(tree):
    """The burst's texts the chat shows, top to bottom."""
    return [text for text in chat_texts(tree) if text.startswith("Burst ")]


def chat_server_stopped(s):
    """A's chat with B open, a text sent → while A types the next one the chat server is killed by
    its process id: the title's "Connecting…" heard as it comes; sent, the text is marked not sent →
    the server started again on the admin interface: the chat connects again → Try Again on the
    failed text sends it, once → a text after it goes → A's window, what the chat server took
    between the two (B's side) and A's store file hold each text once and in order, none marked
    failed."""
    s.start()
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)
    open_chat(s, peer)
    before, during, after = "Before the stop", "While the server is down", "After the restart"
    send_text(s, before)
    s.wait_until(lambda tree: chat_rows(tree)[-1] == f"Your message, sent, {before}", "the first text sent", 60)

    s.type_into(s.wait_for(None, "Message", 60), during)
    killed = s.admin("GET", "")["chat"]["processId"]
    expect(killed, "the sandbox names no chat server process")
    s.watch_appearances()
    os.kill(killed, signal.SIGKILL)
    s.wait_until(lambda tree: s.admin("GET", "")["chat"]["processId"] == 0, "the sandbox to see its chat server gone",
                 60)
    s.tap(s.wait_still("push button", "Send"))
    s.wait_for("list item", f"Your message, not sent, {during}", 60)
    # The title's "Connecting…" is heard as it comes, as a screen reader presents a notification.
    s.wait_heard_appearing("notification", "Connecting…", 60)
    s.check_screen("chat with a text not sent")

    s.admin("POST", "/chat-server/start", seconds=300)
    s.wait_until(lambda tree: not tree.find("label", "Connecting…"), "the chat to connect again", 180)
    # Try Again sends the text again, under its own id, at the conversation's end. The sheet comes up
    # under the keyboard, where no finger reaches it: it is pressed through the tree.
    # A reading taken while the rows are laid out again (as the chat reconnects) can hold the row
    # without its button yet. The button stands beside the bubble, the row's only failed one.
    def resend_options(tree):
        row = tree.find("list item", f"Your message, not sent, {during}")
        return tree.find("push button", "Resend options") if row else None
    s.tap(s.wait_until(resend_options, "the failed text's Resend options", 30))
    try_again = s.wait_still("push button", "Try Again", 30)
    s.check_screen("resend options")
    try_again.do_action("Press")
    s.wait_until(lambda tree: chat_rows(tree)[-1] == f"Your message, sent, {during}", "the failed text sent again", 60)
    send_text(s, after)
    texts = [before, during, after]
    s.wait_until(lambda tree: chat_texts(tree, mine=True) == texts and
                 not any(name.startswith("Your message, not sent, ") for name in chat_rows(tree)),
                 f"A's texts once each, in order and none failed: {texts}", 60)
    s.check_screen("chat after the chat server came back")

    # B's side: the chat server took each once.
    taken = s.admin("GET", f"/members/{demo['profileId']}/messages?with={peer['profileId']}")["messages"]
    sent = [message["body"] for message in taken if message["from"] == demo["profileId"]]
    expect(sent == texts, f"the chat server took {sent} from A")
    s.quit()

    store = s.store()
    expect(store is not None, "no store file")
    with store:
        stored = store.execute(
            "SELECT text, status FROM ChatMessages WHERE exchangedWithProfileID = ? AND senderProfileID = ? "
            "ORDER BY sentTimestamp", (peer["profileId"], demo["profileId"])).fetchall()
    store.close()
    expect([text for text, _ in stored] == texts, f"A's store holds {stored}")
    expect(all(status != STATUS_FAILED for _, status in stored), f"A's store keeps a failed text: {stored}")


def service_restart(s):
    """A signed in on the grid → the service goes away (the sandbox stops, its chat server too) and
    comes back on the same addresses under the running program → B writes: without a touch, the
    Inbox button announces it within 30 s, and the inbox lists it → the service goes away again and
    the program is quit and launched while it is away: the remembered member's grid cannot load →
    the service comes back → B writes again: announced within 30 s without a touch, listed, and the
    grid is full again without a pull."""
    s.start(["--empty-inbox"])
    demo, peer = members(s)
    s.launch()
    signed_in(s, DEMO_EMAIL)

    s.stop_sandbox()
    s.start_sandbox_again()
    _written_and_announced(s, peer, demo, "Back again?")

    s.tap(tab(s, GRID_TAB))
    s.stop_sandbox()
    s.quit()
    s.launch()
    s.wait_for("page tab", INBOX_TAB, 120)
    s.check_screen("grid while the service is away")
    s.start_sandbox_again()
    _written_and_announced(s, peer, demo, "And now?")
    s.tap(tab(s, GRID_TAB))
    wait_for_tiles(s, 2, "the grid's tiles without a pull")
    s.check_screen("grid once the service is back")
    s.quit()


def _written_and_announced(s, peer, demo, text):
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "text": text})
    s.wait_for("page tab", NEW_MESSAGES, 30)
    s.tap(tab(s, NEW_MESSAGES))
    s.wait_until(lambda tree: rows(tree) and rows(tree)[0].description.endswith(f"Message: {text}"),
                 f"B's {text!r} on top of the inbox", 60)
    s.check_screen("inbox once the service is back")


# The store's mark of a message that did not go (the others: 0 sent, 2 received).
STATUS_FAILED = 1


def say(s, peer, demo, text):
    """B sends a text through the admin interface; it shows in the open chat."""
    s.admin("POST", f"/members/{peer['profileId']}/messages", {"to": demo["profileId"], "text": text})
    s.wait_for("list item", f"Received message, {text}", 60)


def _shown(tree, texts):
    wanted = set(texts)
    return {node.name[len("Received message, "):] for node in tree.find_all("list item")
            if node.name[len("Received message, "):] in wanted}


def _requests(s, path=None):
    """The web service's lines of the sandbox's request log (--log), in order."""
    with open(os.path.join(s.folder, "sandbox.log"), errors="replace") as file:
        lines = [line.strip() for line in file if re.match(r"^web: [A-Z]+ ", line)]
    return [line for line in lines if path is None or line.split()[2] == path]


def _favourites(s, member):
    return s.admin("GET", "/members/" + member["profileId"])["favorites"]


def _renewed(lines):
    """A request refused for its session, then a sign-in that succeeded."""
    refused = next((index for index, line in enumerate(lines) if line.endswith("→ 401")), None)
    return refused is not None and any(line.startswith("web: POST /v3/sessions") and line.endswith("→ 200")
                                       for line in lines[refused:])


def _still_signed_in(tree):
    if tree.find("push button", "Log In"):
        raise StepFailed("the sign-in screen showed")
    return True
