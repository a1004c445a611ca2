"""What a screen reader says of each screen of the main path, read from the tree as it reads it."""
import os

from .edit_profile import open_editor
from .steps import (DEMO_EMAIL, GRID_TAB, INBOX_TAB, PASSWORD, expect, inbox_rows, is_on, tab, tiles,
                    wait_for_tiles)


def screen_reader(s):
    s.start()
    s.launch()
    s.wait_for("push button", "Log In", 120)
    _dump(s, "sign-in")
    tree = s.tree()
    email = next(node for node in tree.walk() if node.showing and node.role in ("text", "entry"))
    s.type_into(email, DEMO_EMAIL)
    password = tree.find("password text")
    s.type_into(password, PASSWORD, secret=True)
    s.tap(s.wait_for("push button", "Log In"))

    s.wait_for("push button", "Allow While Using App", 120)
    _dump(s, "location prompt")
    s.tap(s.wait_still("push button", "Allow While Using App"))

    shown = wait_for_tiles(s, 4)
    _dump(s, "grid")
    s.tap(shown[2])
    s.wait_still("push button", "Chat", 60)
    _dump(s, "profile")
    s.tree().find("push button", "Profile details").do_action("Press")
    s.wait_still("push button", "Profile details")
    _dump(s, "profile details")
    s.tap(s.wait_still("push button", "Chat", 60))
    s.wait_still("push button", "Options", 60)
    _dump(s, "chat")
    s.tap(s.wait_for(None, "My Photos"))
    s.wait_still(None, "Add Image", 60)
    _dump(s, "chat photos")
    s.tap(s.wait_for(None, "Send Location"))
    s.wait_for(None, "Map", 60)
    _dump(s, "chat location")
    s.tap(s.wait_still("push button", "Options", 60))
    s.wait_still("push button", "Cancel", 60)
    _dump(s, "chat options")
    s.press_key("Escape")
    s.wait_until(lambda tree: not tree.find("push button", "Cancel"), "the sheet to go", 30)
    s.press_key("Escape")
    s.wait_still("push button", "Chat", 60)
    s.press_key("Escape")
    wait_for_tiles(s, 4)

    s.tap(tab(s, INBOX_TAB))
    s.wait_until(inbox_rows, "the inbox's conversations", 60)
    _dump(s, "inbox")
    s.tap(tab(s, GRID_TAB))
    s.tap(wait_for_tiles(s, 1, "the own tile")[0])
    s.wait_for("push button", "Edit Profile", 60)
    _dump(s, "own profile")
    open_editor(s)
    _dump(s, "editor")
    s.tap(s.wait_for(None, "My Name"))
    s.wait_for("push button", "Done", 60)
    _dump(s, "editor typing")
    s.tap(s.wait_for("push button", "Done", 60))

    def tribes(tree):
        row = tree.find("push button", "My Tribes")
        if row is None:
            s.x.wheel_down(187, 400, 3)
        return row
    s.tap(s.wait_until(tribes, "the My Tribes row", 60))
    s.wait_still("push button", "Back")
    _dump(s, "tribes")
    s.tap(s.wait_still("push button", "Back"))
    s.tap(s.wait_still("push button", "Back"))
    s.wait_for("push button", "Edit Profile", 60)
    s.tap(s.wait_for("push button", "Settings"))
    s.wait_for("check box", "Show distance", 60)
    _dump(s, "settings")
    s.press_key("ctrl+comma")
    s.wait_for(None, "While Using the App", 60)
    _dump(s, "permission page")
    s.quit()


def _dump(s, screen):
    folder = s.session.artifacts + "-trees"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, screen.replace(" ", "-") + ".txt"), "w") as file:
        file.write(s.tree().dump() + "\n")
    s.x.screenshot(os.path.join(folder, screen.replace(" ", "-") + ".png"))
