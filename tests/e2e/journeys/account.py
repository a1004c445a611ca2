"""Signing up, and coming back as a remembered member."""
import os
import re
import time

from harness.waiting import StepFailed, wait_until

from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, kept_back, sign_in,
                    sign_in_screen, tiles, wait_for_tiles)


def relaunch(s):
    """Quit and start again: the remembered member lands on the grid without the sign-in screen."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    s.quit()

    s.launch()
    remembered_on_the_grid(s)
    s.check_screen("grid after a relaunch")
    s.quit()


def remembered_on_the_grid(s):
    """After a launch, the grid of the remembered member, with no sign-in screen on the way."""
    def grid_without_sign_in(tree):
        if tree.find("push button", "Log In"):
            raise StepFailed("the sign-in screen showed for a remembered member")
        return len(tiles(tree)) >= 2
    s.wait_until(grid_without_sign_in, "the grid for the remembered member", 120)


TERMS_NEEDED = "You must accept the Terms of Service to join Tovrin"


def sign_up(s):
    """A new member joins from the sign-in screen, first with passwords that differ, no date and the
    terms unticked: the errors are heard (the terms box by what its red means), the keys on the
    first field in error, presented with its error as they come; mended, but with a taken address:
    the service's answer, kept back while the member is in the e-mail field again, is heard there
    too; with the member's own address, the member lands on the grid."""
    email = f"newcomer{os.getpid()}@tovrin.test"
    password = "newcomer-password"
    s.start()
    s.launch()
    sign_in_screen(s)
    s.tap(s.wait_for("push button", "New here? Join"))
    # The form slides in: fields are tapped once it rests.
    create = s.wait_still("push button", "Create Account", 60)
    s.check_screen("sign-up")
    tree = s.tree()
    fields = {name: _field(tree, name) for name in
              ("Email", "Password", "Confirm password", "Date of Birth")}
    missing = [name for name, field in fields.items() if field is None]
    expect(not missing, f"the sign-up form has no fields described as {missing}")
    s.type_into(fields["Email"], email)
    s.type_into(fields["Password"], password, secret=True)
    s.type_into(fields["Confirm password"], password + "x", secret=True)
    # Passwords that differ, no date, the terms unticked: each error heard on its control, the first
    # in the form's order taking the keys, so that a screen reader says it at once.
    s.tap(s.wait_still("push button", "Done", 30))
    s.watch_presentations()
    s.tap(s.wait_still("push button", "Create Account", 30))
    s.wait_heard_presented("Confirm password", "Oops, your passwords don't match", 30)
    confirm = s.wait_until(lambda tree: (lambda now: now if now and now.name == "Confirm password" else None)(
        s.focused(tree)), "the keys on the first field in error, Confirm password", 30)
    expect(confirm.description == "Oops, your passwords don't match",
           f"the field in error is described as {confirm.description!r}")
    date = _field(s.tree(), "Date of Birth")
    expect(date is not None and date.description == "Field cannot be blank",
           f"the empty date is described as {date and date.description!r}, not as needed")
    s.check_screen("sign-up errors")
    s.clear_field(confirm)
    s.x.type(password)
    pick_an_adult_birth_date(s, fields["Date of Birth"])
    # The check box takes touches only around its box, at its left end; its title beside it does
    # not (its extents cover both).
    terms = s.wait_for("check box", _accepting_terms)
    # Still red, the box says what it means, as the fields do.
    expect(terms.description == TERMS_NEEDED, f"the terms box in error is described as {terms.description!r}")
    x, y, width, height = terms.extents()
    s.x.click(x + 0.75 * height, y + height / 2)
    s.wait_until(lambda tree: "checked" in tree.find("check box", _accepting_terms).states,
                 "the terms to read as accepted")
    # An address the service has: its answer, kept back until the member is in the e-mail field
    # again, marks the field that holds the keys, which is presented again with its error.
    address = _field(s.tree(), "Email")
    _retyped(s, address, DEMO_EMAIL)
    s.admin("POST", "/held-answers", {"method": "POST", "path": "/v3/users"})
    s.tap(s.wait_still("push button", "Create Account", 30))
    kept_back(s, "the sign-up")
    s.tap(address)
    wait_until(lambda: "focused" in address.current_states(), "the e-mail field to take the keys again", 30)
    s.watch_presentations()
    s.admin("POST", "/held-answers/release")
    s.wait_heard_presented("Email", "This email address is already in use", 60)
    _retyped(s, address, email)
    s.tap(s.wait_still("push button", "Create Account", 30))
    answer_location_prompt(s, allow=True)
    wait_for_tiles(s, 2)
    s.check_screen("grid of a new member")
    expect(s.member_id(email), f"the sandbox has no member {email}")
    s.quit()


def _retyped(s, field, text):
    """The field's text replaced by the keys, then the keyboard down, as a person does before the
    button it covers."""
    s.tap(field)
    wait_until(lambda: "focused" in field.current_states(), f"{field.label()} to take the keyboard", 30)
    s.x.key("ctrl+a", "BackSpace")
    s.x.type(text)
    s.tap(s.wait_still("push button", "Done", 30))
    s.wait_until(lambda tree: not tree.find("push button", "Done"), "the keyboard to go down", 30)


def _accepting_terms(name):
    return name == "I accept the Terms of Service"


def _field(tree, description):
    for node in tree.walk():
        if node.showing and node.role in ("text", "entry", "password text") and \
                description in (node.description, node.name):
            return node
    return None


def pick_an_adult_birth_date(s, field):
    """Opens the date wheels and drags the year wheel back until it reads a birth year nineteen
    years ago or earlier; once it settles, the field says the same year."""
    s.tap(field)
    year = s.wait_still("spin button", "Year", 60)
    s.check_screen("sign-up, date of birth")
    x, y = year.centre()
    this_year = time.localtime().tm_year
    last_drag = [0.0]

    def adult(tree):
        wheel = tree.find("spin button", "Year")
        birth_year = _year_in(wheel.text() or "") if wheel else None
        if birth_year and birth_year <= this_year - 19:
            return True
        if time.monotonic() - last_drag[0] > 2:
            s.x.drag((x, y - 60), (x, y + 90))
            last_drag[0] = time.monotonic()
        return False
    s.wait_until(adult, "a birth year nineteen years back on the year wheel", 120)

    # The wheel reads each row it passes; the field takes the row it settles on.
    def settled(tree):
        wheel = tree.find("spin button", "Year")
        shown = _year_in(wheel.text() or "") if wheel else None
        return shown is not None and shown <= this_year - 19 and \
            _year_in(_field(tree, "Date of Birth").text() or "") == shown
    s.wait_until(settled, "the year wheel to settle and the date field to say its year", 60)
    s.tap(_lowest(s.tree().find_all("push button", "Done")))


def _year_in(text):
    years = [int(word) for word in re.findall(r"\b(\d{4})\b", text)]
    return years[-1] if years else None


def _lowest(nodes):
    return max(nodes, key=lambda node: node.extents()[1])
