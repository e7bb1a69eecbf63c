#!/usr/bin/python3
# terminal-reader: the program a terminal runs for the road table, a prompt that shows nothing of what it
# reads, as a password prompt or an editor in raw mode does.
#   terminal-reader.py READ READY
# Puts the terminal in raw mode without echo, asks it to report its focus, and writes READY once the
# terminal says it has the keyboard (or after a while where it never says: then it may have had it before the
# question). Every byte that comes afterwards, but for focus reports, is appended to READ at once.
import os
import select
import sys
import termios
import time
import tty

read_path, ready_path = sys.argv[1], sys.argv[2]
terminal = sys.stdin.fileno()
tty.setraw(terminal)
attributes = termios.tcgetattr(terminal)
attributes[3] &= ~termios.ECHO
termios.tcsetattr(terminal, termios.TCSANOW, attributes)
os.write(sys.stdout.fileno(), b"\x1b[?1004h")

focus_in, focus_out = b"\x1b[I", b"\x1b[O"
pending = b""
deadline = time.monotonic() + 5
while focus_in not in pending and time.monotonic() < deadline:
    ready, _, _ = select.select([terminal], [], [], 0.1)
    if ready:
        pending += os.read(terminal, 4096)
pending = pending.split(focus_in)[-1] if focus_in in pending else pending
with open(ready_path, "w") as ready_file:
    ready_file.write("focused" if time.monotonic() < deadline else "unknown")

with open(read_path, "ab", buffering=0) as read:
    while True:
        pending = pending.replace(focus_in, b"").replace(focus_out, b"")
        # A report split between two reads keeps its start for the next.
        last = pending.rfind(b"\x1b")
        keep = len(pending) - last if last != -1 and len(pending) - last < 3 else 0
        read.write(pending[: len(pending) - keep])
        pending = pending[len(pending) - keep :]
        chunk = os.read(terminal, 4096)
        if not chunk:
            break
        pending += chunk
