"""Listens on the desktop's accessibility bus as a screen reader does: registered for the events a
screen reader registers for, taking every one sent, until it is ended (SIGTERM). Prints "listening"
once the registry has them all."""
import signal

from gi.repository import Gio, GLib

EVENTS = ["object:children-changed", "object:state-changed", "object:property-change", "object:text-changed",
          "object:text-caret-moved", "object:text-selection-changed", "object:selection-changed",
          "object:active-descendant-changed", "object:value-changed", "object:bounds-changed",
          "object:visible-data-changed", "window:activate", "window:deactivate", "window:create",
          "window:destroy", "focus:", "document:load-complete"]
INTERFACES = ["org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window", "org.a11y.atspi.Event.Focus",
              "org.a11y.atspi.Event.Document"]

session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
for interface in INTERFACES:
    bus.signal_subscribe(None, interface, None, None, None, Gio.DBusSignalFlags.NONE, lambda *event: None)
for event in EVENTS:
    bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                  "RegisterEvent", GLib.Variant("(s)", (event,)), None, Gio.DBusCallFlags.NONE, -1, None)
print("listening", flush=True)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
