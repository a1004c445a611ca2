"""The nearby grid and its filter bar, from a first launch."""
import re
from collections import Counter

from harness.program import PHONE_HEIGHTS
from harness.waiting import StepFailed, wait_until

from .steps import (DEMO_EMAIL, GRID_TAB, PASSWORD, TILE, answer_location_prompt, display_name, expect, is_on,
                    notice, pulled_until, select_tab, sign_in, tab, tiles, wait_for_tiles)


def first_launch(s):
    """First launch → a wrong password → the demo member → location allowed → the grid with the
    own tile and seeded members → the next page → Online Now → My Type with an age range →
    the favourites tab."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD, wrong_password="not-the-password")
    answer_location_prompt(s, allow=True)

    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    own = s.wait_until(lambda tree: _tile_of(tree, demo["displayName"]),
                       f"the own tile ({demo['displayName']}) on the grid", 120)
    wait_for_tiles(s, 6, "the seeded members' tiles")
    expect(is_on_tab(s, GRID_TAB), "the grid's tab is not the selected one")
    expect(own.showing, "the own tile is not shown")
    s.check_screen("grid")

    next_page(s)
    online_now(s)
    my_type_with_an_age_range(s)
    favourites(s, demo)
    s.quit()


# What lies above the screens: the status bar, in points.
STATUS_BAR = 20
# The own tile's gold corner mark, as it shows on the display (red, green, blue).
GOLD = (252, 179, 22)


def grid_with_advertisements(s):
    """The service's advertisements on, as the narrowest, the middle and the widest phone each: a
    sign-in, then a relaunch of the remembered member. Each time the banner stands at the bottom,
    and the grid's first row and the own tile's gold mark right below the status bar. As the
    narrowest, a chat's Send Location pane, the banner gone while it is up, reaches the bottom."""
    s.start()
    s.admin("POST", "/ads", {"enabled": True})
    demo = s.admin("GET", "/members/" + s.member_id(DEMO_EMAIL))
    first = s.programs[0]
    phones = [first.phone] + [phone for phone in ("320", "375", "414") if phone != first.phone]
    for phone in phones:
        program = first if phone == first.phone else s.add_program(f"P{phone}", phone)
        program.launch()
        sign_in(program, DEMO_EMAIL, PASSWORD)
        answer_location_prompt(program, allow=True)
        _first_row_below_the_status_bar(program, demo["displayName"])
        program.check_screen(f"grid with the banner, {phone} wide")
        if phone == "320":
            _location_pane_to_the_bottom(program)
        program.quit()
        program.launch()
        _first_row_below_the_status_bar(program, demo["displayName"])
        program.check_screen(f"grid with the banner after a relaunch, {phone} wide")
        program.quit()


def _location_pane_to_the_bottom(p):
    """A chat opened from a member's tile → Send Location: the pane's map reaches the window's
    bottom, where the banner stood, which goes while the pane is up → Escape to the grid."""
    p.double_tap(tiles(p.tree())[1])
    p.wait_for("push button", "Options", 60)
    p.tap(p.wait_still(None, "Send Location", 30))
    height = PHONE_HEIGHTS[p.phone]
    p.wait_until(lambda tree: (lambda shown: shown and _bottom(shown) == height)(tree.find("image", "Map")),
                 "the Send Location pane to reach the window's bottom", 30)
    p.check_screen(f"Send Location pane with the banner gone, {p.phone} wide")
    p.press_key("Escape")
    wait_for_tiles(p, 4, "the grid again")


def _first_row_below_the_status_bar(p, own_name):
    """Waits until the banner stands at the window's bottom and the grid holds its first row at
    rest, then reads that row's place and the own tile's mark where a person sees them."""
    height = PHONE_HEIGHTS[p.phone]

    # Heard as what it shows: the sandbox's house advertisement once it is in.
    def banner_at_the_bottom(tree):
        banner = tree.find("image", re.compile(r"^Advertisement: Sandbox Coffee, House ad #\d+$"))
        return banner if banner and _bottom(banner) == height else None
    p.wait_until(banner_at_the_bottom, "the advertisement at the window's bottom, heard as what it shows", 120)
    rows = {"last": None}

    def first_row_at_rest(tree):
        shown = tiles(tree)
        if len(shown) < 4 or not any(display_name(tile) == own_name for tile in shown):
            return None
        # The first page's spinner holds its room above the tiles until the page is in.
        if any("busy" in spinner.states for spinner in tree.find_all("push button", "Refresh", showing=False)):
            return None
        places = sorted(tile.extents() for tile in shown)
        if places != rows["last"]:
            rows["last"] = places
            return None
        return shown
    shown = p.wait_until(first_row_at_rest, "the own tile and the first members at rest, the page in", 120)
    top = min(tile.extents()[1] for tile in shown)
    own = next(tile for tile in shown if display_name(tile) == own_name)
    expect(top == STATUS_BAR, f"the grid's first row stands at y {top}, not right below the status bar "
                              f"({STATUS_BAR}); the own tile at {own.extents()}")
    expect(own.extents()[1] == STATUS_BAR, f"the own tile stands at {own.extents()}, not in the first row")
    x, y, width, _ = own.extents()
    mark = p.x.pixels(int(x + width) - 5, int(y) + 1, 3, 3)
    gold = all(abs(mark[index + channel] - GOLD[channel]) <= 24
               for index in range(0, len(mark), 3) for channel in range(3))
    expect(gold, f"the own tile's mark is not seen at its corner below the status bar: {mark.hex()}")


def _bottom(node):
    x, y, width, height = node.extents()
    return y + height


# The banner's two lines, heard on one.
DENIED = re.compile(r"^LOCATION PERMISSION DENIED Tap the button to allow it in Settings$")


def location_denied(s):
    """A fresh profile whose member denies the location: the grid says so, and says where to allow
    it; the banner's button opens the system's page for the app, where it is allowed, and the grid
    finds the members at once, as after the prompt, with no pull; "Never" there brings the notice
    back at once, with no pull either."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    s.listen()
    answer_location_prompt(s, allow=False)
    notice(s, DENIED, 120)
    expect(not tiles(s.tree())[1:], "the grid shows members without a position")
    s.check_screen("grid without a position")
    allow = _settings_from_the_banner(s)
    s.check_screen("system settings for the app")
    s.tap(allow)
    s.tap(s.wait_still(None, "Done", 30))
    s.wait_until(lambda tree: not tree.find(None, "While Using the App"), "the settings page to close", 30)
    wait_for_tiles(s, 2, "the members around, once the location is allowed, without a pull")
    s.check_screen("grid once the location is allowed")
    # Taken away again on the same page, the grid says so at once too, with no pull.
    s.press_key("ctrl+comma")
    s.tap(s.wait_still("radio button", "Never", 30))
    s.listen()
    s.tap(s.wait_still(None, "Done", 30))
    s.wait_until(lambda tree: not tree.find(None, "While Using the App"), "the settings page to close", 30)
    notice(s, DENIED, 60)
    s.check_screen("grid once the location is taken away")
    s.quit()


def _settings_from_the_banner(s, attempts=5):
    """Taps the banner's button until the app's settings page opens: the banner shows for a few
    seconds, which a reading and a tap of a busy program can outlast; a pull brings it back."""
    for attempt in range(attempts):
        try:
            s.tap(pulled_until(s, "push button", "Allow location in Settings", every=12))
            return s.wait_still(None, "While Using the App", 15)
        except StepFailed:
            if attempt == attempts - 1:
                raise


def _tile_of(tree, name):
    return next((node for node in tiles(tree) if display_name(node) == name), None)


def is_on_tab(s, name):
    return "selected" in tab(s, name).states


def grid_area(s):
    """The middle of the grid, where a finger scrolls it."""
    first = tiles(s.tree())[0]
    x, y, width, height = first.extents()
    return x + width / 2, 667 / 2


def next_page(s):
    """Scrolls down with the wheel until the grid holds a tile below its first page: the own tile
    and thirty members fill eleven rows of three. Names repeat in the seeded world, so the tiles'
    rows are followed by how far the grid moved between two readings."""
    positions = _tile_positions(s.tree())
    top = min(y for y in positions.values())
    pitch = _row_pitch(positions)
    x, y = grid_area(s)
    scrolled = [0]

    def below_the_first_page():
        nonlocal positions
        now = _tile_positions(s.tree())
        scrolled[0] += _moved(positions, now)
        positions = now
        if any(round((y + scrolled[0] - top) / pitch) >= 11 for y in now.values()):
            return True
        s.x.wheel_down(x, y, 6)
        return False

    wait_until(below_the_first_page, "a tile of the grid's second page", 180)
    s.check_screen("grid, second page")


def _tile_positions(tree):
    """Each shown tile's top edge by its label and column."""
    positions = {}
    for node in tiles(tree):
        x, y, width, height = node.extents()
        positions[(node.name, x)] = y
    return positions


def _row_pitch(positions):
    rows = sorted(set(positions.values()))
    return min(b - a for a, b in zip(rows, rows[1:]))


def _moved(before, after):
    """How far the tiles moved up between two readings: the shift most tiles agree on."""
    shifts = [before[key] - after[key] for key in before.keys() & after.keys()]
    return max(set(shifts), key=shifts.count) if shifts else 0


# The filter bar is heard by its name, then whether filters are on (as its strip reads ON or OFF),
# then what a tap on it does.
FILTER_BAR = re.compile(r"^Filters (?P<filters>On|Off), (?P<tap>Show|Hide) options$")


def filter_bar_says(tree, what):
    """Whether the filter bar's description holds `what` ("filters" On or Off, "tap" Show or Hide)."""
    bar = tree.find(None, "Filter Bar")
    heard = bar and FILTER_BAR.match(bar.description)
    if bar and not heard:
        raise StepFailed(f"the filter bar is described as {bar.description!r}")
    return heard and heard[what[0]] == what[1]


def expand_filter_bar(s):
    s.wait_for(None, "Filter Bar")
    if filter_bar_says(s.tree(), ("tap", "Show")):
        s.tap(s.wait_for(None, "Filter Bar"))
        s.wait_until(lambda tree: filter_bar_says(tree, ("tap", "Hide")), "the filter bar to open")


def close_filter_bar(s):
    """Closes the bar by a second tap on its top: until then its dimming covers the grid, whose tiles
    nobody hears."""
    bar = s.wait_still(None, "Filter Bar")
    if filter_bar_says(s.tree(), ("tap", "Hide")):
        s.tap(bar)
        s.wait_until(lambda tree: filter_bar_says(tree, ("tap", "Show")), "the filter bar to close")


def online_now(s):
    """Online Now turned on in the filter bar: the bar, heard as "Filters Off" before, is heard as
    "Filters On" as its strip reads ON, and the grid shows online members only."""
    s.wait_for(None, "Filter Bar")
    expect(filter_bar_says(s.tree(), ("filters", "Off")), "the filter bar is not heard as Filters Off before any filter")
    expand_filter_bar(s)
    switch = s.wait_for(None, "Online Now")
    expect(not is_on(switch), f"Online Now starts on: {sorted(switch.states)}")
    s.check_screen("filter bar")
    s.tap(switch)
    s.wait_until(lambda tree: is_on(tree.find(None, "Online Now")), "Online Now to read as checked")
    close_filter_bar(s)
    s.wait_until(lambda tree: filter_bar_says(tree, ("filters", "On")), "the filter bar to be heard as Filters On", 30)
    s.wait_until(lambda tree: tiles(tree) and all(TILE.match(t.name)["status"] == "online" for t in tiles(tree)),
                 "a grid of online members only", 120)


def my_type_with_an_age_range(s):
    """The editor's age row: the minimum wheel turned three rows on, then My Type on the grid."""
    expand_filter_bar(s)
    s.tap(s.wait_for("push button", "Edit"))
    age = s.wait_still(None, "Age Filter - Off", 60, settle=1.0)
    s.check_screen("My Type editor")
    wheel = open_age_wheels(s, age)
    expect(wheel.description, "the minimum age wheel has no hint")
    expect(wheel.text() == "No Minimum", f"the minimum age wheel starts on {wheel.text()!r}")
    s.check_screen("My Type editor, age range")
    # The wheel's row is not readable over the bus (its value is text), so the row tells.
    row = s.wait_until(lambda tree: tree.find(None, "Age Filter - On") or _turn(s, tree),
                       "the age row to turn on", 120)
    s.tap(_lowest(s.tree().find_all("push button", "Done")))
    s.wait_until(lambda tree: not tree.find("spin button", "Minimum age"), "the age wheels to close")
    a_list_of_the_editor(s)
    s.tap(s.wait_for("push button", "Done"))
    s.wait_until(lambda tree: not tree.find(None, _starts("Age Filter")), "the editor to close")
    expand_filter_bar(s)
    my_type = s.wait_for("push button", "My Type")
    if not is_on(my_type):
        s.tap(my_type)
    s.wait_until(lambda tree: is_on(tree.find("push button", "My Type")), "My Type to read as checked")
    close_filter_bar(s)
    wait_for_tiles(s, 1, f"the grid of My Type members ({row.name})")
    s.check_screen("grid with My Type")


def a_list_of_the_editor(s, read=None):
    """The body types list, opened from its row and left by Back; read there by `read` when given,
    else audited."""
    row = s.wait_still(None, _starts("Body Types Filter"))
    x, y, width, height = row.extents()
    s.x.click(x + width - 30, y + height / 2)
    back = s.wait_for("push button", "Back")
    s.wait_for("list item", "Not Specified")
    if read:
        read()
    else:
        s.check_screen("My Type list")
    s.tap(back)
    s.wait_still(None, _starts("Body Types Filter"))


def open_age_wheels(s, age):
    # The row's body, away from its check circle, opens the wheels.
    x, y, width, height = age.extents()
    s.x.click(x + width - 30, y + height / 2)
    return s.wait_still("spin button", "Minimum age")


def _turn(s, tree):
    """Taps the minimum wheel three rows on. A pick the editor did not take (one made while it
    was still reading the saved filter) leaves the row off: the wheels are closed and opened again,
    as a person would."""
    wheel = tree.find("spin button", "Minimum age")
    if wheel is None:
        open_age_wheels(s, tree.find(None, "Age Filter - Off"))
        return None
    x, y = wheel.centre()
    if s.x.click_now_and_then(x, y + 3 * 32, every=2.0) is False:
        s.tap(_lowest(tree.find_all("push button", "Done")))
    return None


def _lowest(nodes):
    """Of several controls of one name, the one lowest on the screen (a keyboard's bar)."""
    return max(nodes, key=lambda node: node.extents()[1])


def _starts(prefix):
    return lambda name: name.startswith(prefix)


def favourites(s, demo):
    """The favourites tab shows the member's favourites, each once, and nobody else, each tile heard
    with the distance and the time last seen that it shows."""
    expected = Counter(s.admin("GET", "/members/" + member)["displayName"] for member in demo["favorites"])
    expect(expected, "the sandbox gave the demo member no favourites")
    select_tab(s, "Favorites")
    shown = s.wait_until(lambda tree: (lambda shown: shown if Counter(display_name(node) for node in shown) == expected
                                       else None)(tiles(tree)),
                         f"the favourites tab to show exactly {sorted(expected.elements())}", 120)
    unsaid = [node.name for node in shown if not TILE.match(node.name)["seen"]]
    expect(not unsaid, f"favourites heard without the distance and the time last seen they show: {unsaid}")
    s.check_screen("favourites")
