"""The nearby grid and its filter bar, from a first launch."""
from harness.waiting import wait_until

from .steps import (DEMO_EMAIL, PASSWORD, answer_location_prompt, display_name, expect, is_on,
                    sign_in, tab, tiles, wait_for_tiles)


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
    expect(is_on_tab(s, "Cascade"), "the grid's tab is not the selected one")
    expect(own.showing, "the own tile is not shown")
    s.check_screen("grid")

    next_page(s)
    online_now(s)
    my_type_with_an_age_range(s)
    favourites(s, demo)
    s.quit()


def location_denied(s):
    """A fresh profile whose member denies the location: the grid says so."""
    s.start()
    s.launch()
    sign_in(s, DEMO_EMAIL, PASSWORD)
    answer_location_prompt(s, allow=False)
    s.wait_for(None, "LOCATION PERMISSION DENIED", 120)
    expect(not tiles(s.tree())[1:], "the grid shows members without a position")
    s.check_screen("grid without a position")
    s.quit()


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
    """Scrolls down until the grid shows members of its second page (a page holds 30 and the own
    tile comes first)."""
    seen = set()
    x, y = grid_area(s)

    def more_than_a_page():
        seen.update(node.name for node in tiles(s.tree()))
        if len(seen) > 31:
            return True
        s.x.wheel_down(x, y, 3)
        return False

    wait_until(more_than_a_page, "members of the grid's second page", 180)
    s.check_screen("grid, second page")


def expand_filter_bar(s):
    bar = s.wait_for(None, "Filter Bar")
    if bar.description == "Show options":
        s.tap(bar)
        s.wait_until(lambda tree: tree.find(None, "Filter Bar").description == "Hide options",
                     "the filter bar to open")


def online_now(s):
    expand_filter_bar(s)
    switch = s.wait_for(None, "Online Now")
    expect(not is_on(switch), f"Online Now starts on: {sorted(switch.states)}")
    s.check_screen("filter bar")
    s.tap(switch)
    s.wait_until(lambda tree: is_on(tree.find(None, "Online Now")), "Online Now to read as checked")
    s.wait_until(lambda tree: tiles(tree) and all("User is Online" in t.name for t in tiles(tree)),
                 "a grid of online members only", 120)


def my_type_with_an_age_range(s):
    expand_filter_bar(s)
    before = {node.name for node in tiles(s.tree())}
    s.tap(s.wait_for("push button", "Edit"))
    age = s.wait_for(None, _starts("Age"), 60)
    s.check_screen("My Type editor")
    s.tap(age)
    wheel = s.wait_until(lambda tree: _wheels(tree) and _wheels(tree)[0], "the age range's wheels")
    s.check_screen("My Type editor, age range")
    x, y = wheel.centre()
    s.x.click(x, y + 3 * 32)
    s.wait_until(lambda tree: _row_value(tree, "Age") not in ("", "Any"),
                 "the age row to show the picked minimum")
    s.tap(s.wait_for("push button", "Done"))
    expand_filter_bar(s)
    s.wait_until(lambda tree: is_on(tree.find(None, "My Type")), "My Type to read as checked", 60)
    s.wait_until(lambda tree: tiles(tree) and {t.name for t in tiles(tree)} != before,
                 "the grid to show the My Type members", 120)
    s.check_screen("grid with My Type")


def _starts(prefix):
    return lambda name: name.startswith(prefix)


def _wheels(tree):
    return [node for node in tree.walk() if node.showing and node.role in ("spin button", "list")]


def _row_value(tree, title):
    row = tree.find(None, _starts(title))
    return row.name[len(title):].strip(" ,:") if row else ""


def favourites(s, demo):
    expected = {s.admin("GET", "/members/" + member)["displayName"] for member in demo["favorites"]}
    expect(expected, "the sandbox gave the demo member no favourites")
    s.tap(tab(s, "Favorites"))
    s.wait_until(lambda tree: "selected" in tree.find("page tab", "Favorites").states,
                 "the favourites tab to be selected")

    def shown():
        return {display_name(node) for node in tiles(s.tree())}

    wait_until(lambda: shown() >= expected,
               f"the favourites tab to show {sorted(expected)}", 120)
    s.check_screen("favourites")
