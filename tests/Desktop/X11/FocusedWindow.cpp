/*
 * Opens a window, waits until it is mapped and gives it the focus, then types into the server with
 * XTest and reads back what the window itself receives. Typing and reading share one display
 * connection: a faked key is synced to the server at once, and the events it causes stay in Xlib's
 * queue until they are read. Reading takes events off that queue, so a key returned by one call is
 * gone for the next. A paste goes another way, with the clipboard's owner writing the text to a
 * property of this window.
 */
#include "tests/Desktop/X11/FocusedWindow.h"

#include <poll.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11Keyboard.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// Waits up to `patience` for the connection to have an event queued.
bool eventArrives(Display* display, std::chrono::milliseconds patience) {
    // Fixed once before the loop, so wake-ups that bring no event use up the patience instead of
    // renewing it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // XPending also sends buffered requests and counts events Xlib has already read from the
    // socket, which a poll alone would miss.
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so 0.4 ms left counts as none. A negative timeout must not
        // reach poll, which would then wait without end.
        if (left <= 0ms) {
            return false;
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    return true;
}

} // namespace

std::unique_ptr<FocusedWindow> FocusedWindow::open(std::string& whyNot, const std::string& windowClass) {
    auto connection = platform::X11Connection::open();
    if (!connection) {
        whyNot = "cannot open the display";
        return nullptr;
    }
    Display* display = connection->display();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    if (!windowClass.empty()) {
        // XClassHint takes writable character pointers, hence the copies. The same word serves as
        // instance and class.
        std::string instance = windowClass;
        std::string className = windowClass;
        XClassHint hint{instance.data(), className.data()};
        XSetClassHint(display, window, &hint);
    }
    // Selected before the window is mapped, or its MapNotify could pass unreported and the loop
    // below would time out.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        if (!eventArrives(display, 5s)) {
            whyNot = "the window was never mapped";
            return nullptr;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            break;
        }
    }
    // The server refuses the focus to a window that is not viewable, so this comes after
    // MapNotify. The sync makes sure the focus request has been handled before the first key is
    // typed.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return std::unique_ptr<FocusedWindow>(new FocusedWindow(std::move(connection), window));
}

FocusedWindow::FocusedWindow(std::unique_ptr<platform::X11Connection> connection, unsigned long window)
    : connection_(std::move(connection)), display_(connection_->display()), window_(window) {}

FocusedWindow::~FocusedWindow() {
    // A lost connection can carry no more requests, and the window went with it.
    if (!connection_->isLost()) {
        XDestroyWindow(display_, window_);
    }
}

void FocusedWindow::fake(std::int64_t keyCode, bool press) {
    const auto keycode = platform::X11Keyboard::keycode(keyCode);
    // A failed assertion leaves only this function: the caller goes on, with the key not sent.
    ASSERT_TRUE(keycode) << keyCode;
    XTestFakeKeyEvent(display_, *keycode, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void FocusedWindow::press(std::int64_t keyCode) {
    fake(keyCode, true);
}

void FocusedWindow::release(std::int64_t keyCode) {
    fake(keyCode, false);
}

void FocusedWindow::chord(const std::vector<std::int64_t>& keyCodes) {
    for (const std::int64_t keyCode : keyCodes) {
        press(keyCode);
    }
    // Ctrl, Alt, Space go down in that order and come up as Space, Alt, Ctrl, so the modifiers are
    // held for as long as the last key is.
    for (auto keyCode = keyCodes.rbegin(); keyCode != keyCodes.rend(); ++keyCode) {
        release(*keyCode);
    }
}

std::vector<std::int64_t> FocusedWindow::pressesUntil(std::int64_t marker) {
    std::vector<std::int64_t> presses;
    for (const std::string& key : keysUntil(marker)) {
        if (key.starts_with("down ")) {
            // The number starts after the five characters of "down ", and stoll stops at the first
            // non-digit, so "down 49 sent" gives 49.
            presses.push_back(std::stoll(key.substr(5)));
        }
    }
    return presses;
}

std::vector<std::string> FocusedWindow::keysUntil(std::int64_t marker) {
    std::vector<std::string> keys;
    while (eventArrives(display_, 5s)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        // A key without a virtual key code is recorded as -1 rather than left out.
        const std::int64_t keyCode = platform::X11Keyboard::virtualKeyCode(event.xkey.keycode).value_or(-1);
        keys.push_back(std::string(event.type == KeyPress ? "down " : "up ") + std::to_string(keyCode) +
                       (event.xkey.send_event ? " sent" : ""));
        // The marker's release stays queued, and a later call would list it first, as an "up"
        // line.
        if (event.type == KeyPress && keyCode == marker) {
            return keys;
        }
    }
    ADD_FAILURE() << "the window never got key " << marker;
    return keys;
}

std::optional<std::string> FocusedWindow::pasteClipboard(const std::function<void()>& ownerTurn) {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom property = XInternAtom(display_, "FOCUSED_WINDOW_PASTE", False);
    XConvertSelection(display_, clipboard, utf8, property, window_, CurrentTime);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    XEvent event;
    // Takes only the SelectionNotify from the queue, so key events that arrive during the wait are
    // still there for keysUntil.
    while (!XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        ownerTurn();
        std::this_thread::sleep_for(5ms);
    }
    // No property means that the selection has no owner or that the owner could not give the text
    // as UTF-8.
    if (event.xselection.property == None) {
        return std::nullopt;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    // The length counts 32-bit units, so up to 262144 bytes are read. Format 8 means single bytes,
    // which makes the item count the text's length; a reply in another format gives nullopt.
    if (XGetWindowProperty(display_, window_, property, 0, 65536, True, AnyPropertyType, &type, &format,
                           &items, &remaining, &data) == Success &&
        format == 8) {
        text = std::string(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

} // namespace tamsel::testing
