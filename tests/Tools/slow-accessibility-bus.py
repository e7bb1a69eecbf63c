#!/usr/bin/python3
# slow-accessibility-bus: stands in for at-spi2-core's accessibility bus launcher on the session bus, as
# one still starting up answers: the session's accessibility reads as off, and switching it on is answered
# only after DELAY seconds. It hands out no bus address, so a client finds no accessibility bus after that.
#   slow-accessibility-bus.py DELAY
# Prints "ready" once it owns the name, then "switching" when the switch is asked for and "switched" as it
# answers.
import sys
import time

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>
"""

delay = float(sys.argv[1])
enabled = False
loop = GLib.MainLoop()


def method_call(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "no accessibility bus")


def get_property(connection, sender, path, interface, name):
    return GLib.Variant("b", enabled if name == "IsEnabled" else False)


def set_property(connection, sender, path, interface, name, value):
    global enabled
    print("switching", flush=True)
    # Answered late on purpose: the client waits for this reply.
    time.sleep(delay)
    enabled = value.get_boolean() if name == "IsEnabled" else enabled
    print("switched", flush=True)
    return True


def acquired(connection, name):
    print("ready", flush=True)


def bus_up(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    for interface in info.interfaces:
        connection.register_object("/org/a11y/bus", interface, method_call, get_property, set_property)


Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, bus_up, acquired,
                 lambda connection, name: loop.quit())
loop.run()
