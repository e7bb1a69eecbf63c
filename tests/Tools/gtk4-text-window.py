#!/usr/bin/python3
# gtk4-text-window: a GTK 4 window with a label, a multi-line text view and a one-line entry, for the tests
# that read the focused field of another toolkit's application (GTK 4 speaks AT-SPI itself, without ATK).
#   gtk4-text-window.py [--text TEXT] [--second TEXT]
# Prints "ready" once the text view has focus, with the caret at the end of its text, then "text: " and the
# text view's text as JSON on every change. Standard input takes "focus-second" and "focus-first" (each
# printing "focused" once that field has focus, the caret at the end of its text) and "quit". It runs as a
# GTK application, as GTK 4 programs do, with the id "org.tamsel.Gtk4TextWindow".
import atexit
import json
import queue
import sys
import threading

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def option(name, default):
    arguments = sys.argv[1:]
    if name in arguments and arguments.index(name) + 1 < len(arguments):
        return arguments[arguments.index(name) + 1]
    return default


# Lines go out from a thread of their own: a test that reads them only once its delivery is done would
# otherwise block the window's main loop on a full pipe, and the compositor drops a window that stops
# reading its events.
outgoing = queue.Queue()


def write_lines():
    while True:
        line = outgoing.get()
        print(line, flush=True)
        outgoing.task_done()


threading.Thread(target=write_lines, daemon=True).start()
atexit.register(outgoing.join)


def say(line):
    outgoing.put(line)


application = Gtk.Application(application_id="org.tamsel.Gtk4TextWindow",
                              flags=Gio.ApplicationFlags.NON_UNIQUE)
application.register(None)
window = Gtk.Window(title="gtk4-text-window", application=application)
window.set_default_size(480, 320)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
window.set_child(box)
box.append(Gtk.Label(label="Earlier message 1"))
view = Gtk.TextView()
view.set_vexpand(True)
view.get_buffer().set_text(option("--text", ""))
view.get_buffer().place_cursor(view.get_buffer().get_end_iter())
box.append(view)
entry = Gtk.Entry()
entry.set_text(option("--second", ""))
box.append(entry)

# What to print once a field takes focus.
announcements = {view: "ready"}


def watch_focus(widget):
    controller = Gtk.EventControllerFocus()

    def entered(_controller):
        if widget in announcements:
            say(announcements.pop(widget))

    controller.connect("enter", entered)
    widget.add_controller(controller)


def move_focus(widget):
    if widget.has_focus() or (widget is entry and window.get_focus() is not None
                              and window.get_focus().is_ancestor(entry)):
        say("focused")
        return
    announcements[widget] = "focused"
    widget.grab_focus()
    if widget is entry:
        entry.set_position(-1)


def text_changed(buffer):
    say("text: " + json.dumps(buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)))


view.get_buffer().connect("changed", text_changed)
watch_focus(view)
watch_focus(entry)


def on_input(channel, _condition):
    line = channel.readline()
    command = line.strip()
    if not line or command == "quit":
        application.quit()
        return False
    if command == "focus-second":
        move_focus(entry)
    elif command == "focus-first":
        move_focus(view)
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)


def activate(_application):
    window.present()
    view.grab_focus()


application.connect("activate", activate)
application.run([sys.argv[0]])
