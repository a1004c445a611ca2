"""The one rule for what the program's tree says is showing, checked from outside at every reading of
the tree and at every `showing` the program sends, so that a change breaking it fails whichever
journey meets it: a showing object is something of which the member sees a part in the window.

- It lies at least partly inside the window, outside the keyboard's keys (the layer named
  "Keyboard", its bar that only follows the keys aside: the screen draws its own bar there) and
  outside any covering view (an object in the "modal" state) stacked over it.
- The items a list reports showing are contiguous and stand on the screen in the order reported.
- A row a reading found showing and that is no longer was told hidden (`Announcements.left_showing`).
- What is announced showing is heard as a screen reader hears it (`Announcements`): once per
  appearance, of an object of the tree, of some size, not clipped away, and told hidden before it
  goes.

A web page's document is the web engine's own and is not weighed."""
import collections
import contextlib
import threading
import time
import traceback
from types import SimpleNamespace

from gi.repository import Gio, GLib

from .tree import (ACCESSIBLE, COMPONENT, PROPERTIES, ROOT, _EXTENTS, _NAME, _role_name, _state_names,
                   connect_to_accessibility_bus, subscribe)
from .waiting import StepFailed, verbose

_PARENT = GLib.Variant("(ss)", (ACCESSIBLE, "Parent"))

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


def _layers(window):
    """The window's showing layers, back to front, each with where the keyboard lies in front of it:
    its keys and the band above them (none for the keyboard's own layer and those in front of it)."""
    layers = [layer for layer in window.children if layer.showing]
    keyboard = next((layer for layer in layers if layer.name == KEYBOARD), None)
    keys = _keys(keyboard) if keyboard else []
    band = _band(keyboard.box, keys) if keyboard and keyboard.box else None
    beneath = layers.index(keyboard) if keyboard else 0
    return [(layer, keys, band) if index < beneath else (layer, [], None) for index, layer in enumerate(layers)]


def _window_faults(window, found):
    layers = _layers(window)
    for layer, keys, band in layers:
        for node in _walk_ours(layer):
            # A box of no size is what an object gone out of sight answers: it went between the two
            # questions, as a row recycled while the list scrolls.
            if node.box is None or node.box[2] <= 0 or node.box[3] <= 0:
                continue
            seen = _clip(node.box, window.box)
            row = node.parent is not None and node.parent.role in _LISTS
            # A list's row is weighed by what every view holding it shows of it (a scroll view's
            # visible area), and by the bar the screen draws over the keyboard's band too.
            clipper = _clipped_by(node, seen) if row and seen is not None else None
            over = keys + (_bar_in_front(node, band) if row and band else [])
            if seen is None:
                found[("outside", node.path, node.box)] = \
                    f"{node.path} is heard as showing at {node.box}, outside the window {window.box}"
            elif clipper is not None:
                found[("clipped", node.path, node.box, clipper.path, clipper.box)] = \
                    f"{node.path} is heard as showing at {node.box}, clipped away by {clipper.path} at {clipper.box}"
            elif over and _within(seen, over):
                found[("keyboard", node.path, node.box, tuple(over))] = \
                    f"{node.path} is heard as showing at {node.box}, wholly under the keyboard's keys or its bar {over}"
            if node.role in _LISTS:
                _list_faults(node, found)
            if "modal" in node.states:
                _cover_faults(node, window, found)
    stacked = [layer for layer, _, _ in layers]
    for index, layer in enumerate(stacked):
        if "modal" in layer.states:
            for beneath in stacked[:index]:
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


def _clipped_by(node, seen):
    """The view holding the node that shows nothing of it, if any."""
    holder = node.parent
    while holder is not None and holder.role != "frame":
        if holder.box and holder.box[2] > 0 and holder.box[3] > 0:
            seen = _clip(seen, holder.box)
            if seen is None:
                return holder
        holder = holder.parent
    return None


def _band(keyboard, keys):
    """The band of the keyboard's layer above its keys, that only follows them, or None."""
    if not keys:
        return None
    x, y, width, height = keyboard
    top = min(key[1] for key in keys)
    return (x, y, width, top - y) if top > y else None


def _bar_in_front(node, band):
    """The parts of the band that showing objects stacked after the node, or after what holds it,
    lie over: the bar the screen draws there."""
    pieces = []
    below = node
    while below.parent is not None and below.parent.role != "frame":
        siblings = below.parent.children
        for sibling in siblings[siblings.index(below) + 1:]:
            if sibling.showing and sibling.box and (piece := _clip(sibling.box, band)):
                pieces.append(piece)
        below = below.parent
    return pieces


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


class Inputs:
    """What the member did to one program (a tap, a key, a drag, a screen reader's Press), each the
    span of time it took. Before each, what the program told so far is heard (`listener.sync`), so
    that an announcement is never taken for one that came after the input because it was heard late."""

    def __init__(self):
        self.listener = None
        # While the program is stopped it tells nothing and answers nothing: what it told before
        # was heard as it stopped (`Program.stopped`), and an input asks it nothing.
        self.stopped = False
        self._spans = []
        self._lock = threading.Lock()

    @contextlib.contextmanager
    def span(self):
        if self.listener and not self.stopped:
            self.listener.sync()
        span = [time.monotonic(), None]  # under way until it ends
        with self._lock:
            self._spans.append(span)
        try:
            yield
        finally:
            span[1] = time.monotonic()

    def between(self, start, end):
        """Whether the member did something between the two moments."""
        with self._lock:
            return any(begun < end and (ended is None or ended > start) for begun, ended in self._spans)


class Announcements:
    """Every `showing` the program sends, heard as a screen reader registered for
    "object:state-changed:showing" hears it, on a thread and a connection of its own that read each
    announcement the moment the connection does and ask about it at once. Faults, counted at once:

    - an object told showing twice without a hide between, or told showing again within half a
      second of its hide with nothing done by the member in between (a screen reader speaks at each
      show: the object flickered), unless a scroll view holding it scrolled between its show and its
      hide (a list's row pushed out of sight by a refresh's spinner and back: it moved, it did not
      stay where it stood);
    - an object told showing that is no object of the tree (what holds it does not list it), of no
      size, clipped away by what holds it (a scroll view's visible area, the window), or wholly under
      the keyboard's keys or the bar the screen draws over the keyboard's band;
    - an object told showing that is gone when asked without being told hidden (nor destroyed, which
      a screen reader hears as its holder's child removed).

    The program answers a question after whatever it sent before, so an object asked about at once
    is weighed as it was told, unless it was told hidden (or destroyed) before the answer. That is
    the one case let through: such an object showed for less time than the question took, and a
    screen reader asking as fast finds it hidden too.

    A row its list scrolled out of its visible area, or that the keys or their bar came over, was
    told hidden since a reading found it showing or it was told showing (`left_showing`): a screen
    reader keeps what it read until it is told otherwise."""

    EVENT = "object:state-changed:showing"
    REMOVED = "object:children-changed:remove"
    SCROLLED = "object:property-change:accessible-value"
    AGAIN = 0.5
    PATIENCE = 60000

    def __init__(self, application, inputs=None):
        self._bus_name = application.bus_name
        self._inputs = inputs or Inputs()
        self._inputs.listener = self
        self._faults = []
        self._lock = threading.Lock()
        self._queue = collections.deque()
        # Per object: what it was last told ("show", "hide" or "gone": destroyed), when, and the
        # how-manieth announcement that was.
        self._last = {}
        self._count = 0
        # What holds each object told showing, and the last announcement of each scroll view's
        # position (by its count): whether an object hidden was carried out of sight.
        self._held_by = {}
        # How each object told showing was said when it was weighed: a fault about an object gone
        # since can still say what it was.
        self._known = {}
        self._values = {}
        self._moved = {}
        # Per row seen showing by a reading: the count of announcements heard as that reading began.
        self._seen_rows = {}
        self._stopping = False
        self._ready = threading.Event()
        self._thread = threading.Thread(target=self._run, name="announcements", daemon=True)
        self._thread.start()
        if not self._ready.wait(60) or self._failure:
            raise StepFailed(f"the program's announcements could not be heard: {self._failure}")

    # The listener's thread.

    _failure = None

    def _run(self):
        self._context = GLib.MainContext.new()
        self._context.push_thread_default()
        try:
            self._connection = connect_to_accessibility_bus()
            # Each signal is taken in as the connection reads it, in the order the program sent it
            # (a subscription's handler runs later, when the thread's loop gets to it).
            self._filter = self._connection.add_filter(self._read)
            application = SimpleNamespace(bus_name=self._bus_name)
            self._subscriptions = [
                subscribe(application, "StateChanged", "showing", self.EVENT, self._woken, self._connection),
                subscribe(application, "ChildrenChanged", "remove", self.REMOVED, self._woken, self._connection),
                subscribe(application, "PropertyChange", "accessible-value", self.SCROLLED, self._woken,
                          self._connection)]
        except GLib.Error as error:
            self._failure = error
            self._ready.set()
            return
        self._ready.set()
        while not self._stopping:
            self._context.iteration(True)
            try:
                self._process()
            except Exception:  # the harness's own fault: the journey fails with its words
                self._fault("the listener to what shows failed:\n" + traceback.format_exc())
        for subscription in self._subscriptions:
            self._connection.signal_unsubscribe(subscription)
        self._connection.remove_filter(self._filter)
        self._connection.close_sync(None)
        self._context.pop_thread_default()

    def _read(self, connection, message, incoming, *_):
        """The connection's filter, on its own thread: each showing and each child removed, stamped."""
        if (incoming and message.get_message_type() == Gio.DBusMessageType.SIGNAL and
                message.get_sender() == self._bus_name and message.get_interface() == "org.a11y.atspi.Event.Object"):
            member, body = message.get_member(), message.get_body()
            detail = body.get_child_value(0).get_string() if body else ""
            if member == "StateChanged" and detail == "showing":
                shown = body.get_child_value(1).get_int32() == 1
                self._queue.append(("show" if shown else "hide", message.get_path(), time.monotonic()))
            elif member == "ChildrenChanged" and detail == "remove":
                child = body.get_child_value(3).unpack()
                if isinstance(child, tuple) and len(child) == 2:
                    self._queue.append(("gone", child[1], time.monotonic()))
            elif member == "PropertyChange" and detail == "accessible-value":
                self._queue.append(("value", message.get_path(), time.monotonic()))
        return message

    def _woken(self, *_):
        """A subscription's handler: the loop wakes, and takes in what the filter read."""

    def _process(self):
        while self._queue:
            kind, path, at = self._queue.popleft()
            self._count += 1
            if kind == "value":
                self._values[path] = self._count
                continue
            last = self._last.get(path)
            self._last[path] = (kind, at, self._count)
            if kind == "hide" and last is not None and last[0] == "show":
                # Carried out of sight by a view holding it that scrolled (a row pushed out of its
                # list), not hidden where it stood.
                self._moved[path] = any(self._values.get(holder, 0) > last[2] for holder in self._held_by.get(path, ()))
            if verbose():
                print(f"e2e: {at:.3f} {kind} {self._said(path) if kind == 'show' else path}", flush=True)
            if kind == "show":
                self._shown(path, at, last)

    def _fault(self, words):
        with self._lock:
            self._faults.append(words)

    def _ask(self, path, interface, method, arguments=None):
        return self._connection.call_sync(self._bus_name, path, interface, method, arguments, None,
                                          Gio.DBusCallFlags.NO_AUTO_START, self.PATIENCE, None).unpack()[0]

    def _said(self, path):
        """The object as a screen reader would say it, with what holds it (up to three steps)."""
        said = []
        try:
            while path and path != ROOT and len(said) < 4:
                role, name = self._ask(path, ACCESSIBLE, "GetRole"), self._ask(path, PROPERTIES, "Get", _NAME)
                said.append((f"{_role_name(role)} {name!r}" if name else _role_name(role)) +
                            ("" if said else f" ({path})"))
                if _role_name(role) in ("frame", "application"):
                    break
                path = self._ask(path, PROPERTIES, "Get", _PARENT)[1]
        except GLib.Error:
            if not said:
                known = self._known.get(path)
                return f"{known}, gone since," if known else f"an object gone since ({path})"
        return " in ".join(said)

    def _went_since(self, path):
        """Whether the object was told hidden or destroyed after its last show, as far as read now:
        whatever the program sent before it answered the last question."""
        return any(queued_path == path and kind in ("hide", "gone") for kind, queued_path, _ in list(self._queue))

    def _shown(self, path, at, last):
        if last and last[0] == "show":
            self._fault(f"{self._said(path)} was announced showing twice without a hide between")
        elif (last and last[0] == "hide" and at - last[1] < self.AGAIN and not self._moved.get(path) and
              not self._inputs.between(last[1], at)):
            self._fault(f"{self._said(path)} was told showing again {1000 * (at - last[1]):.0f} ms after its hide, "
                        "with nothing done by the member in between")
        found = self._weighed(path)
        # What moved while it was asked about (a row scrolling in) is asked about again.
        if found and not self._went_since(path):
            found = self._weighed(path)
        if found and not self._went_since(path):
            self._fault(found)

    def _weighed(self, path):
        """What is wrong with the object told showing, asked at once, or None."""
        try:
            index = self._ask(path, ACCESSIBLE, "GetIndexInParent")
            box = tuple(self._ask(path, COMPONENT, "GetExtents", _EXTENTS))
            holders = self._holders(path)
            self._held_by[path] = [holder for holder, _, _, _ in holders]
        except GLib.Error as error:
            if self._went_since(path):
                return None
            if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                return (f"{path} was told showing, and the program did not answer about it "
                        f"for {self.PATIENCE // 1000} s")
            return f"{path} was told showing, then went without being told hidden (asked at once: {error.message})"
        said = self._said(path)
        if not said.startswith("an object gone since"):
            self._known[path] = said
        if index < 0:
            holder = holders[0] if holders else None
            return (f"{said} was announced showing, but is no object of the tree: "
                    f"{holder[1] if holder else 'what holds it'} does not list it")
        if box[2] <= 0 or box[3] <= 0:
            return f"{said} was told showing with no size: {box}"
        seen = box
        for _, holder_said, role, holder_box in holders:
            if role == "document web":
                return None  # the web engine's own
            if holder_box[2] <= 0 or holder_box[3] <= 0:
                continue
            seen = _clip(seen, holder_box)
            if seen is None:
                return f"{said} was told showing at {box}, clipped away by {holder_said} at {holder_box}"
        keys, band = self._keyboard_over(path, holders)
        over = keys + (self._bar_over(path, holders, band) if band and _clip(seen, band) else [])
        if over and _within(seen, over):
            return f"{said} was told showing at {box}, wholly under the keyboard's keys or its bar {over}"
        return None

    def _holders(self, path):
        """What holds the object, up to its window: (path, said, role, box) each, the nearest first."""
        holders = []
        holder = self._ask(path, PROPERTIES, "Get", _PARENT)[1]
        while holder and holder != ROOT:
            role = _role_name(self._ask(holder, ACCESSIBLE, "GetRole"))
            if role == "application":
                break
            name = self._ask(holder, PROPERTIES, "Get", _NAME)
            box = tuple(self._ask(holder, COMPONENT, "GetExtents", _EXTENTS))
            holders.append((holder, (f"{role} {name!r}" if name else role) + f" ({holder})", role, box))
            if role == "frame":
                break
            holder = self._ask(holder, PROPERTIES, "Get", _PARENT)[1]
        return holders

    def _keyboard_over(self, path, holders):
        """Where the keyboard lies in front of the object, when the object lies in a layer of the
        window beneath the keyboard's: its keys (an input view, a Done bar), and the band above them
        that only follows them (the screen draws its own bar there), or None."""
        if not holders or holders[-1][2] != "frame":
            return [], None
        window = holders[-1][0]
        layer = holders[-2][0] if len(holders) > 1 else path
        for candidate in [child for _, child in self._ask(window, ACCESSIBLE, "GetChildren")]:
            if candidate == layer:
                break
            if self._ask(candidate, PROPERTIES, "Get", _NAME) != KEYBOARD:
                continue
            if "showing" not in _state_names(self._ask(candidate, ACCESSIBLE, "GetState")):
                break
            keys = []
            for _, part in self._ask(candidate, ACCESSIBLE, "GetChildren"):
                if "showing" not in _state_names(self._ask(part, ACCESSIBLE, "GetState")):
                    continue
                if self._ask(part, ACCESSIBLE, "GetChildren") or self._ask(part, PROPERTIES, "Get", _NAME):
                    keys.append(tuple(self._ask(part, COMPONENT, "GetExtents", _EXTENTS)))
            return keys, _band(tuple(self._ask(candidate, COMPONENT, "GetExtents", _EXTENTS)), keys)
        return [], None

    def _bar_over(self, path, holders, band):
        """What the object's screen draws over the keyboard's band in front of it: the parts of the
        band that showing objects stacked after the object (or after what holds it) lie over."""
        pieces = []
        below = path
        for holder, _, role, _ in holders:
            if role == "frame":
                break
            after = False
            for _, sibling in self._ask(holder, ACCESSIBLE, "GetChildren"):
                if sibling == below:
                    after = True
                elif after and "showing" in _state_names(self._ask(sibling, ACCESSIBLE, "GetState")):
                    piece = _clip(tuple(self._ask(sibling, COMPONENT, "GetExtents", _EXTENTS)), band)
                    if piece:
                        pieces.append(piece)
            below = holder
        return pieces

    def _on_listener(self, work):
        """Runs the work on the listener's thread, once what came before is taken in; its answer."""
        if threading.current_thread() is self._thread:
            return work()
        done = threading.Event()
        answer = {}

        def run(*_):
            try:
                answer["value"] = work()
            except BaseException as error:  # handed to the caller
                answer["error"] = error
            done.set()
            return False
        source = GLib.idle_source_new()
        source.set_callback(run)
        source.attach(self._context)
        if not done.wait(self.PATIENCE / 1000 * 2):
            raise StepFailed("the program's announcements were not taken in within two minutes")
        if "error" in answer:
            raise answer["error"]
        return answer.get("value")

    def _synced(self):
        """Everything the program sent before it answers a question now is heard and weighed."""
        try:
            self._ask(ROOT, ACCESSIBLE, "GetChildCount")
        except GLib.Error:
            pass  # gone: what it sent came before
        self._process()

    # The journey's side.

    def sync(self):
        """Hears and weighs everything the program told before now."""
        self._on_listener(self._synced)

    def check(self, synced=False):
        """The faults heard so far; with `synced`, of everything the program told before now."""
        if synced:
            self.sync()
        with self._lock:
            return list(self._faults)

    def heard_so_far(self):
        """A mark of what was heard until now, for a reading about to be taken (`left_showing`)."""
        return self._count

    def left_showing(self, tree, mark):
        """The rows this reading (begun at `mark`) finds clipped away by their list (scrolled out of
        its visible area) or wholly under the keyboard's keys or the bar the screen draws over its
        band, their list showing, that a reading before found showing or that were told showing, with
        no hide heard for them (nor for what holds them) since: {key: words}, as `faults` answers."""
        candidates = []
        for window in tree.children:
            if not (window.showing and window.box):
                continue
            for layer, keys, band in _layers(window):
                for node in _walk_ours(layer):
                    if node.role in _LISTS:
                        candidates += [(row, window, keys, band) for row in node.children if not row.showing]
        found = {}
        if candidates:
            def judged():
                self._synced()
                return [(row, words) for row, window, keys, band in candidates
                        if self._believed_showing(row) and (words := self._out_of_sight(row, window, keys, band))]
            for row, words in self._on_listener(judged):
                found[("left showing", row.path, row.object_path)] = words
        # Seen as the reading began: a hide heard since then may have come after the row was read.
        for node in tree.walk():
            if node.parent is not None and node.parent.role in _LISTS and node.showing:
                self._seen_rows[node.object_path] = mark
        return found

    def _out_of_sight(self, row, window, keys, band):
        """How the row is out of sight, if it is clipped away or under the keyboard or its bar."""
        try:
            box = tuple(self._ask(row.object_path, COMPONENT, "GetExtents", _EXTENTS))
        except GLib.Error:
            return None  # gone: what a reader hears of that is weighed as it went
        if box[2] <= 0 or box[3] <= 0:
            return None  # hidden: not a matter of where it stands
        # Weighed by its list's visible area: what a screen moving away takes out of the window with
        # it goes with that screen, whose own hide is heard.
        seen = _clip(box, row.parent.box) if row.parent.box else box
        if seen is None:
            return (f"{row.path} at {box} is clipped away by its list at {row.parent.box}, "
                    "but was never told hidden since it was heard showing")
        over = keys + (_bar_in_front(row, band) if band and _clip(seen, band) else [])
        if over and _within(seen, over):
            return (f"{row.path} at {box} lies wholly under the keyboard's keys or its bar {over}, "
                    "but was never told hidden since it was heard showing")
        return None

    def _believed_showing(self, row):
        last = self._last.get(row.object_path)
        seen = self._seen_rows.get(row.object_path)
        told = last is not None and last[0] == "show"
        if last is not None and last[0] != "show" and (seen is None or last[2] > seen):
            return False
        if not told and seen is None:
            return False
        since = last[2] if told else seen
        holder = row.parent
        while holder is not None:
            went = self._last.get(holder.object_path)
            if went is not None and went[0] != "show" and went[2] > since:
                return False
            holder = holder.parent
        return True

    def close(self):
        self._stopping = True
        wake = GLib.idle_source_new()
        wake.set_callback(lambda *_: False)
        wake.attach(self._context)
        self._thread.join(10)
