"""The one rule for what the program's tree says is showing, checked from outside at every reading of
the tree and at every `showing` the program sends, so that a change breaking it fails whichever
journey meets it: a showing object is something of which the member sees a part in the window.

- It lies at least partly inside the window, outside the keyboard's keys (the layer named
  "Keyboard", its bar that only follows the keys aside: the screen draws its own bar there) and
  outside any covering view (an object in the "modal" state) stacked over it.
- The items a list reports showing are contiguous and stand on the screen in the order reported.
- What is announced showing is an object of the tree, and none twice without a hide between.

A web page's document is the web engine's own and is not weighed."""
from gi.repository import Gio, GLib

from .tree import ACCESSIBLE, PROPERTIES, _NAME, _role_name, subscribe

KEYBOARD = "Keyboard"
_LISTS = ("list", "table", "tree table")


def faults(tree):
    """The faults of one reading, by what they concern: {key: words}. A key names the objects and
    where they stood, so that the same fault in the next reading has the same key."""
    found = {}
    for window in tree.children:
        if window.showing and window.box:
            _window_faults(window, found)
    return found


def _window_faults(window, found):
    layers = [layer for layer in window.children if layer.showing]
    keyboard = next((layer for layer in layers if layer.name == KEYBOARD), None)
    keys = _keys(keyboard) if keyboard else []
    for index, layer in enumerate(layers):
        beneath_keys = keyboard is not None and index < layers.index(keyboard)
        for node in _walk_ours(layer):
            # A box of no size is what an object gone out of sight answers: it went between the two
            # questions, as a row recycled while the list scrolls.
            if node.box is None or node.box[2] <= 0 or node.box[3] <= 0:
                continue
            seen = _clip(node.box, window.box)
            if seen is None:
                found[("outside", node.path, node.box)] = \
                    f"{node.path} is heard as showing at {node.box}, outside the window {window.box}"
            elif beneath_keys and _within(seen, keys):
                found[("keyboard", node.path, node.box, tuple(keys))] = \
                    f"{node.path} is heard as showing at {node.box}, wholly under the keyboard's keys {keys}"
            if node.role in _LISTS:
                _list_faults(node, found)
            if "modal" in node.states:
                _cover_faults(node, window, found)
    for layer in layers:
        if "modal" in layer.states:
            for beneath in layers[:layers.index(layer)]:
                for node in _walk_ours(beneath):
                    found[("covered", node.path, layer.path)] = \
                        f"{node.path} is heard as showing beneath {layer.path}, which covers the window"


def _walk_ours(node):
    """The showing objects of the subtree, a web page's document left out."""
    if not node.showing or node.role == "document web":
        return
    yield node
    for child in node.children:
        yield from _walk_ours(child)


def _keys(keyboard):
    """Where the keyboard lies in front: the parts of its layer that hold something (the keys, an
    input view, a Done bar), not an empty bar that only follows the keys."""
    return [child.box for child in keyboard.children
            if child.showing and child.box and (child.children or child.name)]


def _cover_faults(cover, window, found):
    parent = cover.parent
    if parent is None or parent.role == "frame":
        return
    covered = _clip(cover.box, window.box) if cover.box else None
    if covered is None:
        return
    for sibling in parent.children[:parent.children.index(cover)]:
        for node in _walk_ours(sibling):
            seen = _clip(node.box, window.box) if node.box else None
            if seen is not None and _within(seen, [covered]):
                found[("covered", node.path, node.box, cover.path, cover.box)] = \
                    f"{node.path} is heard as showing at {node.box}, under {cover.path} at {cover.box}, which covers it"


def _list_faults(node, found):
    items = node.children
    shown = [index for index, child in enumerate(items) if child.showing]
    if not shown:
        return
    gaps = [index for index in range(shown[0], shown[-1] + 1) if not items[index].showing]
    if gaps:
        said = [f"{'' if child.showing else 'not showing: '}{_named(child)}" for child in items[shown[0]:shown[-1] + 1]]
        found[("gaps", node.path, tuple(said))] = \
            f"{node.path} reports showing items that are not contiguous: {said}"
    boxes = [(items[index].box, _named(items[index])) for index in shown
             if items[index].box and items[index].box[2] > 0 and items[index].box[3] > 0]
    for (before, first), (after, second) in zip(boxes, boxes[1:]):
        if (after[1], after[0]) < (before[1], before[0]):
            found[("order", node.path, tuple(boxes))] = \
                f"{node.path} reports {second} at {after} after {first} at {before}, which stands below or after it"
            break


def _named(node):
    """What names an item: its own name, or the first name it holds (a cell holding its bubble)."""
    return next((found.label() for found in node.walk() if found.name), node.label())


def _clip(box, window):
    """The part of the box inside the window, or None when nothing of it is."""
    x, y, width, height = box
    wx, wy, wwidth, wheight = window
    left, top = max(x, wx), max(y, wy)
    right, bottom = min(x + width, wx + wwidth), min(y + height, wy + wheight)
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def _within(box, rectangles):
    """Whether the rectangles together cover the whole box."""
    pieces = [box]
    for rectangle in rectangles:
        pieces = [rest for piece in pieces for rest in _less(piece, rectangle)]
        if not pieces:
            return True
    return not pieces


def _less(box, rectangle):
    """What is left of the box once the rectangle is taken away, as rectangles."""
    x, y, width, height = box
    overlap = _clip(box, rectangle)
    if overlap is None:
        return [box]
    ox, oy, owidth, oheight = overlap
    left = [(x, y, ox - x, height)] if ox > x else []
    right = [(ox + owidth, y, x + width - ox - owidth, height)] if ox + owidth < x + width else []
    top = [(ox, y, owidth, oy - y)] if oy > y else []
    bottom = [(ox, oy + oheight, owidth, y + height - oy - oheight)] if oy + oheight < y + height else []
    return left + right + top + bottom


class Announcements:
    """Every `showing` the program sends, as a screen reader registered for
    "object:state-changed:showing" hears it. Each is of an object of the tree (what holds it lists
    it), and none comes twice without a hide between. (Where it stood as it was announced cannot be
    told from outside: by the time it is asked, a screen pushed may have been placed for its slide,
    a badge scaled to nothing to grow in.)"""

    EVENT = "object:state-changed:showing"

    def __init__(self, application):
        self.faults = []
        self._last = {}
        # Announced showing outside the tree: a fault unless its hide came with it.
        self._suspects = {}
        self._connection = application.connection
        self._subscription = subscribe(application, "StateChanged", "showing", self.EVENT, self._changed)

    def _changed(self, connection, sender, path, interface, member, parameters):
        shown = parameters.unpack()[1] == 1
        if not shown:
            self._suspects.pop(path, None)
        elif self._last.get(path):
            self.faults.append(f"{_said(connection, sender, path)} ({path}) was announced showing twice "
                               "without a hide between")
        else:
            self._placed(connection, sender, path)
        self._last[path] = shown

    def _placed(self, connection, sender, path):
        """Asked at once: the program answers after whatever it sent before, a hide among them. An
        object gone by the time it is asked is not weighed: a screen reader asking then finds it gone
        too, and from outside nothing tells whether its holder listed it as it was announced (on a
        busy machine the question comes long after the announcement)."""
        def asked(interface, method, arguments):
            return connection.call_sync(sender, path, interface, method, arguments, None,
                                        Gio.DBusCallFlags.NO_AUTO_START, -1, None).unpack()[0]
        try:
            if asked(ACCESSIBLE, "GetIndexInParent", None) >= 0:
                return
            holder = asked(PROPERTIES, "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Parent")))[1]
            role, name = asked(ACCESSIBLE, "GetRole", None), asked(PROPERTIES, "Get", _NAME)
        except GLib.Error:
            return  # gone
        said = f"{_role_name(role)} {name!r}" if name else _role_name(role)
        self._suspects[path] = f"{said} ({path}) was announced showing, but is no object of the tree: " \
                               f"{_said(connection, sender, holder)} ({holder}) does not list it"

    def check(self):
        """The faults heard so far."""
        return self.faults + list(self._suspects.values())

    def close(self):
        self._connection.signal_unsubscribe(self._subscription)


def _said(connection, sender, path):
    """The object's role and name, asked at once: what a screen reader would have said."""
    try:
        role = connection.call_sync(sender, path, ACCESSIBLE, "GetRole", None, None,
                                    Gio.DBusCallFlags.NO_AUTO_START, -1, None).unpack()[0]
        name = connection.call_sync(sender, path, PROPERTIES, "Get", _NAME, None,
                                    Gio.DBusCallFlags.NO_AUTO_START, -1, None).unpack()[0]
        return f"{_role_name(role)} {name!r}" if name else _role_name(role)
    except GLib.Error:
        return "an object gone since"
