#!/usr/bin/python3
# qt5-text-window: a Qt 5 window with one multi-line text field, for the tests that read the focused field
# of another toolkit's application.
#   qt5-text-window.py [--text TEXT]
# Prints "ready" once the field has focus, with the caret at the end of its text, then "text: " and the
# field's text as JSON on every change; "quit" on standard input ends it, as does the end of standard input.
import json
import sys

from PyQt5.QtCore import QSocketNotifier, QTimer
from PyQt5.QtGui import QTextCursor
from PyQt5.QtWidgets import QApplication, QPlainTextEdit


def option(name, default):
    arguments = sys.argv[1:]
    if name in arguments and arguments.index(name) + 1 < len(arguments):
        return arguments[arguments.index(name) + 1]
    return default


application = QApplication(sys.argv[:1])
field = QPlainTextEdit()
field.setWindowTitle("qt5-text-window")
field.setPlainText(option("--text", ""))
field.moveCursor(QTextCursor.End)
field.textChanged.connect(lambda: print("text: " + json.dumps(field.toPlainText()), flush=True))
field.resize(480, 320)
field.show()
field.activateWindow()
field.setFocus()


def announce_focus():
    if field.hasFocus():
        print("ready", flush=True)
    else:
        field.activateWindow()
        field.setFocus()
        QTimer.singleShot(20, announce_focus)


def on_input():
    line = sys.stdin.readline()
    if not line or line.strip() == "quit":
        application.quit()


notifier = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Read)
notifier.activated.connect(on_input)
QTimer.singleShot(0, announce_focus)
sys.exit(application.exec_())
