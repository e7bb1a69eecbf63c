#!/usr/bin/python3
# gtk-text-window: a GTK 3 window with a label, a multi-line text view and a one-line entry, for the tests
# that read the focused field of another toolkit's application.
#   gtk-text-window.py [--text TEXT] [--second TEXT] [--read-only]
# Prints "ready" once the text view has focus, with the caret at the end of its text, then "text: " and the
# text view's text as JSON on every change, and "entry: " and the entry's text as JSON on every change of
# that. With --read-only the text view takes no input, as a field that ignores the keys sent to it.
# Standard input takes "focus-second" and "focus-first" (each printing "focused" once that field has focus, the caret at
# the end of its text), "hang" (prints "hanging", then answers nothing, its accessibility included, for
# ten minutes) and "quit".
import atexit
import json
import queue
import sys
import threading
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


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


window = Gtk.Window(title="gtk-text-window")
window.set_default_size(480, 320)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
window.add(box)
box.pack_start(Gtk.Label(label="Earlier message 1"), False, False, 0)
view = Gtk.TextView()
view.get_buffer().set_text(option("--text", ""))
view.get_buffer().place_cursor(view.get_buffer().get_end_iter())
view.set_editable("--read-only" not in sys.argv[1:])
box.pack_start(view, True, True, 0)
entry = Gtk.Entry()
entry.set_text(option("--second", ""))
box.pack_start(entry, False, False, 0)

# What to print once a field takes focus.
announcements = {view: "ready"}


def focused(widget, _event):
    if widget in announcements:
        say(announcements.pop(widget))
    return False


def move_focus(widget):
    if widget.has_focus():
        say("focused")
        return
    announcements[widget] = "focused"
    widget.grab_focus()
    if widget is entry:
        entry.set_position(-1)


def text_changed(buffer):
    say("text: " + json.dumps(buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)))


def entry_changed(_editable):
    say("entry: " + json.dumps(entry.get_text()))


view.get_buffer().connect("changed", text_changed)
entry.connect("changed", entry_changed)
view.connect("focus-in-event", focused)
entry.connect("focus-in-event", focused)


def on_input(channel, _condition):
    line = channel.readline()
    command = line.strip()
    if not line or command == "quit":
        Gtk.main_quit()
        return False
    if command == "focus-second":
        move_focus(entry)
    elif command == "focus-first":
        move_focus(view)
    elif command == "hang":
        say("hanging")
        time.sleep(600)
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
window.connect("destroy", Gtk.main_quit)
window.show_all()
view.grab_focus()
window.present()
Gtk.main()
