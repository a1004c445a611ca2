"""Wheels turned by a careful hand: the date-of-birth wheels dragged slowly, and the mouse wheel
spun quickly over a long form."""
import re

from harness.waiting import StepFailed

from .edit_profile import open_editor, text_field
from .steps import DEMO_EMAIL, PASSWORD, answer_location_prompt, expect, sign_in, sign_in_screen, wait_for_tiles

# How far a wheel may rest from its row, in pixels (a label's ink lands on whole pixels).
ON_ROW = 1


def birth_year_wheel(s):
    """The sign-up form → Date of Birth: the date wheels → the Year wheel dragged down 105 points,
    5 points every 60 ms, held 0.6 s and let go: it comes to rest on a year, its row in the wheel's
    band as the Day wheel's is, and the field says that year → the same drag again: on a year
    again, an earlier one."""
    s.start()
    s.launch()
    sign_in_screen(s)
    s.tap(s.wait_for("push button", "New here? Join"))
    s.wait_still("push button", "Create Account", 60)
    s.tap(_field(s, "Date of Birth"))
    year = s.wait_still("spin button", "Year", 60)
    s.wait_still("spin button", "Day", 30)
    s.check_screen("sign-up, date wheels")
    before = _year_in(year.text() or "")
    expect(before is not None, f"the Year wheel reads {year.text()!r}")
    for drag in (1, 2):
        x, y = year.centre()
        s.x.slow_drag((x, y - 50), (x, y + 55))
        rested = _wheel_rests_on_a_row(s, f"after slow drag {drag}")
        expect(rested < before, f"drag {drag} turned the Year wheel from {before} to {rested}, not back")
        before = rested
        s.check_screen(f"sign-up, year wheel after slow drag {drag}")
    s.quit()


def _wheel_rests_on_a_row(s, moment):
    """Waits until the Year wheel stands still with its row where the Day wheel's is and the
    field says its year; answers the year."""
    last = {"reading": None, "seen": None}

    def rested(tree):
        year, day = tree.find("spin button", "Year"), tree.find("spin button", "Day")
        field = _field_in(tree, "Date of Birth")
        if not (year and day and field):
            return None
        shown = _year_in(year.text() or "")
        off = _rows_apart(s, year, day)
        reading = (shown, off, _year_in(field.text() or ""))
        last["seen"] = reading
        # Two readings alike: a wheel caught passing a row mid-glide is not at rest.
        alike, last["reading"] = reading == last["reading"], reading
        if alike and off is not None and abs(off) <= ON_ROW and shown is not None and reading[2] == shown:
            return shown
        return None
    try:
        return s.wait_until(rested, f"the Year wheel to rest on a row {moment}", 30)
    except StepFailed as failure:
        year, off, field = last["seen"] or (None, None, None)
        raise StepFailed(f"{failure}: the wheel reads {year}, {off} px off its row, the field {field}") from None


def _rows_apart(s, year, day):
    """How far the Year wheel's middle row lies from the Day wheel's, in pixels: the top of the
    digits' ink in the band across the wheels' middle, the one row the band holds."""
    left, top, width, height = year.extents()
    day_left, _, day_width, _ = day.extents()
    middle = top + height // 2
    band = (middle - 16, 32)
    year_ink = _ink_rows(s, left + width // 4, width // 2, band)
    day_ink = _ink_rows(s, day_left + day_width // 4, day_width // 2, band)
    if not year_ink or not day_ink:
        return None
    return year_ink[0] - day_ink[0]


def _ink_rows(s, left, width, band):
    """The rows of the band (top, height) holding dark ink within those columns."""
    top, height = band
    pixels = s.x.pixels(left, top, width, height)
    rows = []
    for row in range(height):
        line = pixels[row * 3 * width:(row + 1) * 3 * width]
        if any(sum(line[i:i + 3]) < 3 * 110 for i in range(0, len(line), 3)):
            rows.append(row)
    return rows


def _field_in(tree, description):
    for node in tree.walk():
        if node.showing and node.role in ("text", "entry") and description in (node.description, node.name):
            return node
    return None


def _field(s, description):
    return s.wait_until(lambda tree: _field_in(tree, description), f"the {description} field", 60)


def _year_in(text):
    years = [int(word) for word in re.findall(r"\b(\d{4})\b", text)]
    return years[-1] if years else None


def editor_wheel(s):
    """The own profile's editor → five notches of the mouse wheel one at a time, each once the
    form stands still → back to the top → the same five notches spun quickly: the form goes as
    far as it went notch by notch (no notch is lost while the form glides)."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=True)
    # The first page in place, so that the own tile no longer moves under the tap.
    s.tap(wait_for_tiles(s, 2)[0])
    open_editor(s)
    s.check_screen("profile editor")
    field = text_field(s, "My Name")
    top = s.resting_extents(field, settle=0.5)[1]
    y = top
    for _ in range(5):
        s.x.wheel_down(187, 400, 1)
        y = s.wait_until(lambda tree, before=y: _moved_to_rest(s, field, before), "the form to move a notch", 30)
    spaced = top - y
    expect(spaced > 0, "five notches one at a time did not move the form")
    back_at_top(s, field, top)

    s.x.quick_wheel_down(187, 400, 5)
    quick = top - s.wait_until(lambda tree: _moved_to_rest(s, field, top), "the form to glide and rest", 30)
    s.check_screen("profile editor after five quick notches")
    expect(abs(quick - spaced) <= 2,
           f"five quick notches moved the form {quick} px, five one at a time {spaced} px")
    s.quit()


def back_at_top(s, field, top):
    def at_top(tree):
        if s.resting_extents(field, settle=0.5)[1] == top:
            return True
        s.x.wheel_up(187, 400, 10)
        return False
    s.wait_until(at_top, "the form back at its top", 60)


def _moved_to_rest(s, field, before):
    """Where the field rests once it has left `before`, or None."""
    y = s.resting_extents(field, settle=0.5)[1]
    return y if y != before else None
