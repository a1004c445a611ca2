"""The program's accessibility tree as a person's screen reader sees it, read over AT-SPI."""
import re

import pyatspi
from gi.repository import Atspi, GLib

# The roles a person acts on: each needs a name when visible and enabled (the audit).
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "page tab", "text",
    "password text", "entry", "spin button", "combo box", "list item", "table cell", "menu item",
    "slider", "link",
}


class Node:
    """One object of the tree, read once: role, name, description and states. Extents, actions,
    text and value are read on demand, since each costs a round trip to the program."""

    def __init__(self, accessible, path, parent=None):
        self.accessible = accessible
        self.parent = parent
        self.role = accessible.getRoleName()
        self.name = accessible.name or ""
        self.description = accessible.description or ""
        self.states = {pyatspi.stateToString(s) for s in accessible.getState().getStates()}
        self.path = path
        self.children = []

    @property
    def showing(self):
        return "showing" in self.states and "visible" in self.states

    @property
    def enabled(self):
        return "enabled" in self.states or "sensitive" in self.states

    def current_states(self):
        """The states now, read afresh from the program."""
        self.accessible.clear_cache()
        return {pyatspi.stateToString(s) for s in self.accessible.getState().getStates()}

    def extents(self):
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def centre(self):
        x, y, width, height = self.extents()
        return x + width / 2, y + height / 2

    def actions(self):
        try:
            action = self.accessible.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def do_action(self, name):
        action = self.accessible.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == name:
                return action.doAction(i)
        raise AssertionError(f"{self.path} has no action {name!r} (it has {self.actions()})")

    def text(self):
        try:
            text = self.accessible.queryText()
        except NotImplementedError:
            return None
        return text.getText(0, -1)

    def value(self):
        try:
            return self.accessible.queryValue().currentValue
        except NotImplementedError:
            return None

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None, showing=True):
        return [node for node in self.walk()
                if (role is None or node.role == role) and _matches(node.name, name) and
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
        if self.showing:
            try:
                details.append("at %d,%d %dx%d" % self.extents())
            except Exception:
                pass
        line = "  " * depth + self.label() + "  " + "  ".join(details)
        return "\n".join([line] + [child.dump(depth + 1) for child in self.children])


def _matches(value, pattern):
    if pattern is None:
        return True
    if isinstance(pattern, re.Pattern):
        return pattern.search(value) is not None
    if callable(pattern):
        return pattern(value)
    return value == pattern


def _segment(accessible, index):
    name = accessible.name or ""
    role = accessible.getRoleName()
    return f"{role}[{index}]" + (f" {name!r}" if name else "")


def read_tree(application):
    """A snapshot of the application's tree. Subtrees of objects that are not showing are left
    out: nothing in them is on the screen, and reading them would only cost time."""
    application.clear_cache()
    root = Node(application, _segment(application, 0))
    pending = [root]
    while pending:
        node = pending.pop()
        if node is not root and not node.showing:
            continue
        try:
            count = node.accessible.childCount
        except GLib.GError:
            continue
        for index in range(count):
            try:
                child = node.accessible.getChildAtIndex(index)
                if child is None:
                    continue
                child_node = Node(child, node.path + "/" + _segment(child, index), node)
            except GLib.GError:
                continue  # gone while the walk went on: it is no longer on the screen
            node.children.append(child_node)
            pending.append(child_node)
    return root


def find_application(process_id):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == process_id:
                # Every reading asks the program: a cache is only as fresh as the events this
                # process never reads (it runs no main loop).
                application.set_cache_mask(Atspi.Cache.NONE)
                return application
        except Exception:
            continue
    return None
