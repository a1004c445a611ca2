"""The accessibility audit a journey runs at each screen it reaches."""
import re

from .tree import INTERACTIVE_ROLES

SECURE_ROLE = "password text"
# Containers and the window: the bridge offers a Press only on what a tap acts on, never on these.
QUIET_ROLES = {"filler", "panel", "frame", "application", "scroll pane", "page tab list"}
LINE_BREAK = re.compile("[\n\r\u2028\u2029]")


def audit(tree, typed_secrets=()):
    """The faults of a screen, each naming its control by its path in the tree: a visible,
    enabled interactive control without a name, something a hand presses (it offers Press) heard
    without a control's role, a secure field whose text can be read, a name said over more than one
    line (the program's own: a web page's are the page's), and a window of the program's holding
    nothing (a screen reader lists it among the windows to go to)."""
    faults = []
    window = _window(tree)
    faults += [f"{node.path}: a window holding nothing" for node in tree.children if not node.children]
    for node in tree.walk():
        if not node.showing:
            continue
        if LINE_BREAK.search(node.name) and not _in_page(node):
            faults.append(f"{node.path}: a name over more than one line")
        if node.role in INTERACTIVE_ROLES and node.enabled and not node.name.strip() and \
                _on_screen(node, window) and not _page_list_item(node):
            faults.append(f"{node.path}: a {node.role} without a name")
        if node.role not in INTERACTIVE_ROLES and node.role not in QUIET_ROLES and node.enabled and \
                _pressable(node) and _on_screen(node, window):
            faults.append(f"{node.path}: pressed by a hand but heard as a {node.role}")
        if node.role == SECURE_ROLE:
            faults += _secure_faults(node, typed_secrets)
    return faults


def _page_list_item(node):
    """An item of a web page's list: the page's text, read through what it holds, not a control."""
    return node.role == "list item" and _in_page(node)


def _in_page(node):
    while node.parent is not None:
        node = node.parent
        if node.role == "document web":
            return True
    return False


def _secure_faults(node, typed_secrets):
    text = node.text() or ""
    exposed = [secret for secret in typed_secrets if secret and secret in text]
    readable = text.strip("•*●\u2022\u25cf ")
    if exposed or readable:
        return [f"{node.path}: a secure field whose text reads {text!r}"]
    return []


def _pressable(node):
    return "press" in (name.lower() for name in node.actions())


def _window(tree):
    frame = tree.find("frame")
    return frame.extents() if frame else None


def _on_screen(node, window):
    """Whether any of the control lies in the window: one slid out of it (a banner waiting above
    the top edge) is neither seen nor reached by a finger."""
    if window is None:
        return True
    x, y, width, height = node.extents()
    wx, wy, wwidth, wheight = window
    return x < wx + wwidth and y < wy + wheight and x + width > wx and y + height > wy
