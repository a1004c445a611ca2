"""The service speaking back to a signed-in member, from the sandbox's admin interface."""
from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, pulled_until, sign_in, wait_for_tiles


def signed_in_on_the_grid(s):
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)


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
