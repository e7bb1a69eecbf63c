#!/usr/bin/python3
# atspi-press: presses a button of another application through its accessibility tree, as a user's click
# would, for the tests that answer a desktop's own dialogs.
#   atspi-press.py [--tick LABEL] LABEL [LABEL...]
# Waits up to a minute for a push button labelled with one of the labels (mnemonic underscores
# aside). With --tick, first ticks the check box of that label in the same application, as a dialog whose
# button stays insensitive until the user has chosen asks. Presses the button once it is sensitive and
# prints its label once the button has gone (pressing it again, as a user clicks again, while it stays);
# exits 1 when none shows in time, naming on standard error the applications and buttons it saw.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

arguments = sys.argv[1:]
tick = None
if len(arguments) >= 2 and arguments[0] == "--tick":
    tick = arguments[1].replace("_", "")
    arguments = arguments[2:]
labels = {label.replace("_", "") for label in arguments}


seen = set()


def find(element, role, wanted, depth=0):
    if element is None or depth > 40:
        return None
    try:
        name = (element.get_name() or "").replace("_", "")
        if element.get_role() == Atspi.Role.PUSH_BUTTON or depth == 0:
            seen.add(name)
        # GTK 4 names a button by its label twice over ("Share Share").
        if element.get_role() == role and (name in wanted or name.split(" ")[0] in wanted):
            return element
        for index in range(element.get_child_count()):
            found = find(element.get_child_at_index(index), role, wanted, depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


def has(element, state):
    return element.get_state_set().contains(state)


def press_until_gone(application, button):
    # A dialog that has only just appeared can let a press go by: pressed again, as a user clicks again,
    # until its button has left the tree, or a few seconds have passed.
    for _ in range(10):
        button.get_action_iface().do_action(0)
        time.sleep(0.5)
        button = find(application, Atspi.Role.PUSH_BUTTON, labels)
        if button is None or not has(button, Atspi.StateType.SENSITIVE):
            return


deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        button = find(application, Atspi.Role.PUSH_BUTTON, labels)
        if button is None:
            continue
        if tick is not None:
            box = find(application, Atspi.Role.CHECK_BOX, {tick})
            if box is not None and not has(box, Atspi.StateType.CHECKED):
                box.get_action_iface().do_action(0)
        if has(button, Atspi.StateType.SENSITIVE):
            name = button.get_name()
            press_until_gone(application, button)
            print(name, flush=True)
            sys.exit(0)
    time.sleep(0.2)
print("seen: " + ", ".join(sorted(seen)), file=sys.stderr)
sys.exit(1)
