"""The program's accessibility tree as a person's screen reader sees it, read over AT-SPI.

The tree is read with the accessibility bus's own calls, all of a reading in flight at once:
each object costs the program a few small answers, never a round trip waited for in turn."""
import contextlib
import re
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# The roles a person acts on: each needs a name when visible and enabled (the audit).
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "page tab", "text",
    "password text", "entry", "spin button", "combo box", "list item", "table cell", "menu item",
    "slider", "link",
}

ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
SCREEN_COORDS = 0
COMPONENT = "org.a11y.atspi.Component"
# The questions every object is asked, made once.
_NAME = GLib.Variant("(ss)", (ACCESSIBLE, "Name"))
_DESCRIPTION = GLib.Variant("(ss)", (ACCESSIBLE, "Description"))
_EXTENTS = GLib.Variant("(u)", (SCREEN_COORDS,))
_STATE_NAMES = [Atspi.StateType(i).value_nick.replace("-", " ")
                for i in range(int(Atspi.StateType.LAST_DEFINED))]


def _role_name(role):
    try:
        return Atspi.role_get_name(Atspi.Role(role))
    except ValueError:
        return "unknown"


def _state_names(words):
    names = set()
    for word_index, word in enumerate(words):
        for bit in range(32):
            number = word_index * 32 + bit
            if word & (1 << bit) and number < len(_STATE_NAMES):
                names.add(_STATE_NAMES[number])
    return names


class Application:
    """A program on the accessibility bus: its bus name and process id."""

    def __init__(self, connection, bus_name, process_id):
        self.connection = connection
        self.bus_name = bus_name
        self.process_id = process_id
        # What the member does to the program through its objects (a screen reader's Press, a text
        # set) is noted there (harness/showing.py's Inputs), as the display's taps and keys are.
        self.inputs = None

    def acting(self):
        """The span of something the member does through the program's objects."""
        return self.inputs.span() if self.inputs else contextlib.nullcontext()

    def call(self, path, interface, method, arguments=None):
        """One call and its answer, unpacked; GLib.Error once the object has gone."""
        return self.connection.call_sync(self.bus_name, path, interface, method, arguments, None,
                                         Gio.DBusCallFlags.NO_AUTO_START, -1, None).unpack()

    def has_window(self):
        return bool(self.call(ROOT, ACCESSIBLE, "GetChildren")[0])


class Node:
    """One object of the tree, read once: role, name, description and states. Extents, actions,
    text and value are read on demand, since each costs a round trip to the program."""

    def __init__(self, application, object_path, path, parent, role, name, description, states):
        self.application = application
        self.object_path = object_path
        self.parent = parent
        self.role = role
        self.name = name
        self.description = description
        self.states = states
        self.path = path
        self.children = []
        # Where it stood when the reading took it (x, y, width, height), for a showing object.
        self.box = None

    def _call(self, interface, method, arguments=None):
        return self.application.call(self.object_path, interface, method, arguments)

    def _interfaces(self):
        return set(self._call(ACCESSIBLE, "GetInterfaces")[0])

    @property
    def showing(self):
        return "showing" in self.states and "visible" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states or "sensitive" in self.states

    def current_states(self):
        """The states now, read afresh from the program."""
        return _state_names(self._call(ACCESSIBLE, "GetState")[0])

    def extents(self):
        return tuple(self._call("org.a11y.atspi.Component", "GetExtents",
                                GLib.Variant("(u)", (SCREEN_COORDS,)))[0])

    def centre(self):
        x, y, width, height = self.extents()
        return x + width / 2, y + height / 2

    def actions(self):
        if "org.a11y.atspi.Action" not in self._interfaces():
            return []
        return [name for name, _, _ in self._call("org.a11y.atspi.Action", "GetActions")[0]]

    def do_action(self, name):
        actions = self.actions()
        if name not in actions:
            raise AssertionError(f"{self.path} has no action {name!r} (it has {actions})")
        with self.application.acting():
            return self._call("org.a11y.atspi.Action", "DoAction",
                              GLib.Variant("(i)", (actions.index(name),)))[0]

    def text(self):
        if "org.a11y.atspi.Text" not in self._interfaces():
            return None
        return self._call("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1)))[0]

    def set_text(self, text):
        """Replaces the text through the editable-text interface, as a screen reader's own entry does."""
        if "org.a11y.atspi.EditableText" not in self._interfaces():
            raise AssertionError(f"{self.path} has no editable text")
        with self.application.acting():
            return self._call("org.a11y.atspi.EditableText", "SetTextContents", GLib.Variant("(s)", (text,)))[0]

    @property
    def focused(self):
        return "focused" in self.states

    def value(self):
        if "org.a11y.atspi.Value" not in self._interfaces():
            return None
        return self._call(PROPERTIES, "Get", GLib.Variant("(ss)", ("org.a11y.atspi.Value",
                                                                    "CurrentValue")))[0]

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None, showing=True):
        return [node for node in self.walk()
                if (role is None or node.role == role) and matches(node.name, name) and
                (not showing or node.showing)]

    def find(self, role=None, name=None, showing=True):
        found = self.find_all(role, name, showing)
        return found[0] if found else None

    def label(self):
        return f"{self.role} {self.name!r}" if self.name else self.role

    def dump(self, depth=0):
        """One line per object, indented by depth: what a failure saves."""
        details = []
        if self.description:
            details.append(f"description={self.description!r}")
        states = sorted(self.states & {"showing", "enabled", "focused", "checked", "selected",
                                       "pressed", "editable", "busy", "focusable"})
        details.append(",".join(states))
        if self.role in ("spin button", "slider", "scroll bar"):
            details.append(f"value={self.value()}")
        if self.showing and self.role != "application":  # the application has no place of its own
            try:
                details.append("at %d,%d %dx%d" % self.extents())
            except Exception:
                pass
        line = "  " * depth + self.label() + "  " + "  ".join(details)
        return "\n".join([line] + [child.dump(depth + 1) for child in self.children])


def matches(value, pattern):
    if pattern is None:
        return True
    if isinstance(pattern, re.Pattern):
        return pattern.search(value) is not None
    if callable(pattern):
        return pattern(value)
    return value == pattern


class _Reading:
    """One snapshot of an application's tree, every object's questions sent before any answer is
    awaited. An object that went while the reading went on is left out (with what it held): it is
    no longer on the screen."""

    def __init__(self, application):
        self.application = application
        self.context = GLib.MainContext.default()
        self.pending = 0
        self.root = None
        self.failure = None

    def read(self):
        self._ask(ROOT, None, 0)
        while self.pending:
            self.context.iteration(True)
        if self.failure is not None:
            raise self.failure
        return self.root

    def _send(self, object_path, interface, method, arguments, answered):
        self.pending += 1

        def finished(connection, result):
            self.pending -= 1
            try:
                value = connection.call_finish(result).unpack()
            except GLib.Error as error:
                value = error
            answered(value)

        self.application.connection.call(self.application.bus_name, object_path, interface,
                                         method, arguments, None, Gio.DBusCallFlags.NO_AUTO_START,
                                         -1, None, finished)

    def _ask(self, object_path, parent, index):
        """Role, states, name and description of one object; then, if it shows, its children."""
        answers = {}
        questions = {
            "role": (ACCESSIBLE, "GetRole", None),
            "states": (ACCESSIBLE, "GetState", None),
            "name": (PROPERTIES, "Get", _NAME),
            "description": (PROPERTIES, "Get", _DESCRIPTION),
        }

        def answered(key, value):
            answers[key] = value
            if len(answers) == len(questions):
                self._made(object_path, parent, index, answers)

        for key, (interface, method, arguments) in questions.items():
            self._send(object_path, interface, method, arguments,
                       lambda value, key=key: answered(key, value))

    def _made(self, object_path, parent, index, answers):
        errors = [value for value in answers.values() if isinstance(value, GLib.Error)]
        if errors:
            if parent is None:
                self.failure = errors[0]
            return
        role = _role_name(answers["role"][0])
        name = answers["name"][0] or ""
        segment = f"{role}[{index}]" + (f" {name!r}" if name else "")
        node = Node(self.application, object_path,
                    parent.path + "/" + segment if parent else segment, parent, role, name,
                    answers["description"][0] or "", _state_names(answers["states"][0]))
        if parent is None:
            self.root = node
        else:
            parent.children[index] = node
        if parent is not None and not node.showing:
            return
        if parent is not None:
            self._send(object_path, COMPONENT, "GetExtents", _EXTENTS, lambda value: self._placed(node, value))
        self._send(object_path, ACCESSIBLE, "GetChildren", None,
                   lambda value: self._children(node, value))

    def _placed(self, node, value):
        if not isinstance(value, GLib.Error):
            node.box = tuple(value[0])

    def _children(self, node, value):
        if isinstance(value, GLib.Error):
            return
        children = value[0]
        node.children = [None] * len(children)
        for index, (_, child_path) in enumerate(children):
            self._ask(child_path, node, index)


# How many readings a journey took and how long they took in all (printed with TOVRIN_E2E_VERBOSE).
readings = {"count": 0, "objects": 0, "seconds": 0.0}


def read_tree(application):
    """A snapshot of the application's tree. Subtrees of objects that are not showing are left
    out: nothing in them is on the screen, and reading them would only cost time."""
    began = time.monotonic()
    root = _Reading(application).read()
    _prune(root)
    readings["count"] += 1
    readings["objects"] += sum(1 for _ in root.walk())
    readings["seconds"] += time.monotonic() - began
    return root


def _prune(node):
    node.children = [child for child in node.children if child is not None]
    for child in node.children:
        _prune(child)


def subscribe(application, member, detail, event, handler, connection=None):
    """Hears the application's signals of that member and detail, registered for the event with the
    registry: a program sends only the events some listener registered for. On the connection given
    (the bus's shared one by default), in the thread-default main context of the caller. Answers the
    subscription, for `connection.signal_unsubscribe`."""
    connection = connection or application.connection
    subscription = connection.signal_subscribe(application.bus_name, "org.a11y.atspi.Event.Object", member, None,
                                               detail, Gio.DBusSignalFlags.NONE, handler)
    connection.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                         "RegisterEvent", GLib.Variant("(s)", (event,)), None, Gio.DBusCallFlags.NONE, -1, None)
    return subscription


class Announcements:
    """The names an application's objects took since this began, as a screen reader hears them when
    an object's name changes: a status banner of a few seconds is heard even when no reading of the
    tree falls within them, as on a busy machine, where one reading can take longer."""

    EVENT = "object:property-change:accessible-name"

    def __init__(self, application):
        self.names = []
        self._context = GLib.MainContext.default()
        self._connection = application.connection
        self._subscription = subscribe(application, "PropertyChange", "accessible-name", self.EVENT, self._changed)

    def _changed(self, connection, sender, path, interface, member, parameters):
        value = parameters.unpack()[3]
        if isinstance(value, str):
            self.names.append(value)
            return
        # Qt's event names the object rather than its new name: the name is asked for at once.
        def answered(connection, result):
            try:
                self.names.append(connection.call_finish(result).unpack()[0])
            except GLib.Error:
                pass  # gone already
        connection.call(sender, path, PROPERTIES, "Get", _NAME, None, Gio.DBusCallFlags.NO_AUTO_START, -1, None,
                        answered)

    def heard(self, pattern):
        """Whether a name matching the pattern was heard (the signals that came are taken first)."""
        while self._context.iteration(False):
            pass
        return any(matches(name, pattern) for name in self.names)

    def close(self):
        self._connection.signal_unsubscribe(self._subscription)


class Appearances:
    """What appeared since this began, as a screen reader registered for
    "object:state-changed:showing" hears it: the role and name of each object whose own showing
    came. A screen reader presents an alert, a dialog, a popup menu or a notification when that
    object's own event comes, and never for an unnamed pane that holds it."""

    EVENT = "object:state-changed:showing"
    # What is asked of each object heard, at once as a screen reader does, in the order it is kept.
    ASKED = (("role", ACCESSIBLE, "GetRole", None, lambda value: _role_name(value[0])),
             ("name", PROPERTIES, "Get", _NAME, lambda value: value[0] or ""))

    def __init__(self, application):
        self.heard_objects = []
        # The objects heard, by their paths on the bus: a row's cell named by what it holds.
        self.heard_paths = set()
        self._context = GLib.MainContext.default()
        self._connection = application.connection
        self._subscription = subscribe(application, "StateChanged", self.EVENT.rsplit(":", 1)[1], self.EVENT,
                                       self._changed)

    def _changed(self, connection, sender, path, interface, member, parameters):
        if parameters.unpack()[1] != 1:
            return
        self.heard_paths.add(path)
        # The event names the object: what is said of it is asked for at once.
        heard = {}

        def answered(key, value):
            heard[key] = value
            if len(heard) == len(self.ASKED) and None not in heard.values():
                self.heard_objects.append(tuple(heard[asked[0]] for asked in self.ASKED))

        def asked(key, unpack):
            def finished(connection, result):
                try:
                    answered(key, unpack(connection.call_finish(result).unpack()))
                except GLib.Error:
                    answered(key, None)  # gone already
            return finished
        for key, interface_name, method, arguments, unpack in self.ASKED:
            connection.call(sender, path, interface_name, method, arguments, None, Gio.DBusCallFlags.NO_AUTO_START,
                            -1, None, asked(key, unpack))

    def heard(self, role, pattern):
        """Whether an object of that role and a name matching the pattern was heard appearing (the
        signals and answers that came are taken first)."""
        while self._context.iteration(False):
            pass
        return any(said_role == role and matches(name, pattern) for said_role, name in self.heard_objects)

    def heard_object(self, path):
        """Whether the object of that path was heard appearing."""
        while self._context.iteration(False):
            pass
        return path in self.heard_paths

    def said(self):
        """What was heard, named, for a failure's words."""
        while self._context.iteration(False):
            pass
        named = [asked[0] for asked in self.ASKED].index("name")
        return [" ".join([heard[0]] + [repr(part) for part in heard[1:]]) for heard in self.heard_objects
                if heard[named]]

    def close(self):
        self._connection.signal_unsubscribe(self._subscription)


class Presentations(Appearances):
    """The objects that took the keyboard's focus since this began, as a screen reader registered
    for "object:state-changed:focused" presents them the moment the focus comes: by the name and
    the description it asks for at once (a field in error by its error)."""

    EVENT = "object:state-changed:focused"
    ASKED = (("name", PROPERTIES, "Get", _NAME, lambda value: value[0] or ""),
             ("description", PROPERTIES, "Get", _DESCRIPTION, lambda value: value[0] or ""))

    def heard(self, name, description):
        """Whether an object of that name came to the focus described so (the signals and answers
        that came are taken first)."""
        while self._context.iteration(False):
            pass
        return (name, description) in self.heard_objects


_connection = None


def connect_to_accessibility_bus():
    """A connection of its own to the accessibility bus, whose signals go to the thread-default main
    context of the caller."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1,
                                None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def _accessibility_bus():
    global _connection
    if _connection is None:
        _connection = connect_to_accessibility_bus()
    return _connection


def process_of(bus_name):
    """The process id of a service on the accessibility bus (the registry: "org.a11y.atspi.Registry")."""
    return _accessibility_bus().call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "GetConnectionUnixProcessID", GLib.Variant("(s)", (bus_name,)), None,
                                          Gio.DBusCallFlags.NONE, -1, None).unpack()[0]


def find_application(process_id):
    """The application of that process on the accessibility bus, or None while there is none."""
    connection = _accessibility_bus()
    registry = Application(connection, "org.a11y.atspi.Registry", 0)
    for bus_name, _ in registry.call(ROOT, ACCESSIBLE, "GetChildren")[0]:
        try:
            owner = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                         GLib.Variant("(s)", (bus_name,)), None,
                                         Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        except GLib.Error:
            continue
        if owner == process_id:
            return Application(connection, bus_name, process_id)
    return None
