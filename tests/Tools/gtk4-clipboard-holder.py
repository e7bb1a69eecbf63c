#!/usr/bin/python3
# gtk4-clipboard-holder: a GTK 4 window that copies, as a user's copy in a program of the session holds the
# clipboard: one entry offered in each format given, with its bytes.
#   gtk4-clipboard-holder.py TYPE HEX [TYPE HEX ...]
# Each TYPE is a MIME type, each HEX its bytes in hexadecimal. Prints "held" once the window has the
# keyboard and the clipboard offers the entry, and holds it until standard input ends or reads "quit".
import sys
import threading

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

arguments = sys.argv[1:]
offered = [(arguments[i], bytes.fromhex(arguments[i + 1])) for i in range(0, len(arguments) - 1, 2)]
loop = GLib.MainLoop()
window = Gtk.Window(title="gtk4-clipboard-holder")
# Kept alive while the clipboard offers it.
content = Gdk.ContentProvider.new_union(
    [Gdk.ContentProvider.new_for_bytes(mime, GLib.Bytes.new(data)) for mime, data in offered]
)
held = False


def copy_once_active(*_):
    # A Wayland compositor lets the window that has the keyboard set the clipboard.
    global held
    if held or not window.is_active():
        return
    held = True
    window.get_clipboard().set_content(content)
    GLib.idle_add(lambda: print("held", flush=True) and False)


window.connect("notify::is-active", copy_once_active)
window.present()


def read_commands():
    for line in sys.stdin:
        if line.strip() == "quit":
            break
    GLib.idle_add(loop.quit)


threading.Thread(target=read_commands, daemon=True).start()
loop.run()
