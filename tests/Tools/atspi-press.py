#!/usr/bin/python3
# atspi-press: presses a button of another application through its accessibility tree, as a user's click
# would, for the tests that answer a desktop's own dialogs.
#   atspi-press.py LABEL [LABEL...]
# Waits up to a minute for a push button labelled with one of the labels (mnemonic underscores
# aside), presses it and prints the label; exits 1 when none shows in time, naming on standard error the
# applications and buttons it saw.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

labels = {label.replace("_", "") for label in sys.argv[1:]}


seen = set()


def find_button(element, depth=0):
    if element is None or depth > 40:
        return None
    try:
        role = element.get_role()
        name = (element.get_name() or "").replace("_", "")
        if role == Atspi.Role.PUSH_BUTTON or depth == 0:
            seen.add(name)
        # GTK 4 names a button by its label twice over ("Share Share").
        if role == Atspi.Role.PUSH_BUTTON and (name in labels or name.split(" ")[0] in labels):
            return element
        for index in range(element.get_child_count()):
            found = find_button(element.get_child_at_index(index), depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        button = find_button(desktop.get_child_at_index(index))
        if button is not None:
            button.get_action_iface().do_action(0)
            print(button.get_name(), flush=True)
            sys.exit(0)
    time.sleep(0.2)
print("seen: " + ", ".join(sorted(seen)), file=sys.stderr)
sys.exit(1)
