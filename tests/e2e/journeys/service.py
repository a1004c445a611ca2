"""The service speaking back to a signed-in member, from the sandbox's admin interface."""
import time

from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, sign_in, tiles, wait_for_tiles


def signed_in_on_the_grid(s):
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)


def pulled_until(s, role, name):
    """Pulls the grid down (the client asks the service again) until the object shows. The client
    may hear the service's word first from a request already on its way: then no pull is needed."""
    last_pull = [0.0]

    def shown_or_pull(tree):
        found = tree.find(role, name)
        shown = tiles(tree)
        if not found and shown and time.monotonic() - last_pull[0] > 3:
            x, y, width, height = shown[0].extents()
            s.x.drag((x + width / 2, y + height / 2), (x + width / 2, y + height / 2 + 260), steps=20)
            last_pull[0] = time.monotonic()
        return found
    return s.wait_until(shown_or_pull, f"a {role} named {name!r}", 120)


def deprecated_client(s):
    """The service declares this client too old: the update screen."""
    signed_in_on_the_grid(s)
    s.admin("POST", "/client-deprecated", {"deprecated": True})
    pulled_until(s, "push button", "Update Now")
    s.wait_for(None, lambda name: name.startswith("In order to continue using Tovrin"))
    s.check_screen("deprecated client")
    s.quit()


def banned_member(s):
    """The service bans the signed-in member: the banned screen, with the member's e-mail."""
    signed_in_on_the_grid(s)
    s.admin("POST", f"/members/{s.member_id(DEMO_EMAIL)}/ban")
    pulled_until(s, None, "Your account has been banned")
    s.wait_for(None, lambda name: DEMO_EMAIL in name)
    s.check_screen("banned")
    s.quit()
