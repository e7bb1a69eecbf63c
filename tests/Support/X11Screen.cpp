/*
 * Drives and reads an X display for tests. openScreen makes the one Xlib connection that the
 * window, input and pixel calls use unchecked, so it must have returned true before them. Window
 * searches go through shownWindows with a different test for each question, while keys, buttons
 * and motion are XTest events that stay in Xlib's buffer until a flush. Selections are read by
 * xclip over its own connection, found by the stored display name. The pauses after input give the
 * application under test time to react, which a flush or sync does not wait for.
 */
#include "tests/Support/X11Screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <QImage>
#include <QString>

#include "Platform/Foundation/Bundle.h"
#include "tests/Support/WaitUntil.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tamsel::testing {

using namespace std::chrono_literals;

namespace {

// The handler that was installed before ignoreVanishedWindows, set once by openScreen; errors not
// ignored there go on to it.
XErrorHandler errorHandlerBefore = nullptr;

// A window the screen lists may be gone by the time it is asked about (a browser's short-lived windows):
// the question then fails, as for no such window, instead of Xlib's default handler ending the test.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) {
        return 0;
    }
    return errorHandlerBefore ? errorHandlerBefore(display, error) : 0;
}

// The viewable children of the root window that `wanted` accepts, the first one alone when `first`.
std::vector<X11Screen::ShownWindow>
shownWindows(Display* display, const std::function<bool(Window, const XWindowAttributes&)>& wanted,
             bool first) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<X11Screen::ShownWindow> found;
    // Xlib lists the children from the bottom of the stack to the top, so with `first` the lowest
    // accepted window is the one returned.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned index = 0; index < count && !(first && !found.empty()); ++index) {
        XWindowAttributes attributes{};
        // The attributes come first because a window can vanish after the listing, and `wanted` is
        // asked only about viewable windows, which spares the others its further questions to the
        // server. The children belong to the root, so x and y are screen coordinates.
        if (XGetWindowAttributes(display, children[index], &attributes) &&
            attributes.map_state == IsViewable && wanted(children[index], attributes)) {
            found.push_back(
                {children[index], attributes.x, attributes.y, attributes.width, attributes.height});
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

// The window's title: its _NET_WM_NAME in UTF-8 where it sets one (Chromium's WM_NAME is UTF-8 too, which
// XFetchName does not read), else its WM_NAME.
std::string windowTitle(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is in units of 32 bits, so 1024 reads up to 4096 bytes of title. The call also
    // succeeds for a window without the property, with format 0, hence the check for 8; at format
    // 8 `count` is in bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    // Xlib may hand back a buffer even when the title was not taken from it, so it is freed apart
    // from that check.
    if (data != nullptr) {
        XFree(data);
    }
    if (!title.empty()) {
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
    }
    if (name != nullptr) {
        XFree(name);
    }
    return title;
}

std::optional<X11Screen::ShownWindow>
firstShownWindow(Display* display, const std::function<bool(Window, const XWindowAttributes&)>& wanted) {
    const std::vector<X11Screen::ShownWindow> found = shownWindows(display, wanted, true);
    return found.empty() ? std::nullopt : std::optional(found.front());
}

} // namespace

X11Screen::~X11Screen() {
    closeScreen();
}

bool X11Screen::openScreen(const std::string& display) {
    static std::once_flag handled;
    // The handler belongs to the whole process, not to one connection. Installing it a second time
    // would store ignoreVanishedWindows as its own predecessor, and an error it does not ignore
    // would then call it without end.
    std::call_once(handled, [] { errorHandlerBefore = XSetErrorHandler(ignoreVanishedWindows); });
    // Opening again first drops the connection held so far, which would otherwise leak.
    closeScreen();
    display_ = XOpenDisplay(display.c_str());
    displayName_ = display;
    return display_ != nullptr;
}

// Clearing the pointer makes a second call do nothing, so a fixture can close the screen in
// TearDown and the destructor can still run this.
void X11Screen::closeScreen() {
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

std::optional<X11Screen::ShownWindow>
X11Screen::shownWindow(const std::string& title, std::optional<int> width, std::optional<int> height) {
    return firstShownWindow(display_, [&](Window window, const XWindowAttributes& attributes) {
        // The size is compared first because it is already at hand, while the title takes more
        // round trips to the server.
        if ((width && attributes.width != *width) || (height && attributes.height != *height)) {
            return false;
        }
        return windowTitle(display_, window) == title;
    });
}

std::optional<X11Screen::ShownWindow>
X11Screen::waitForWindow(const std::string& title, std::optional<int> width, std::optional<int> height) {
    std::optional<ShownWindow> window;
    // `window` keeps what the latest poll found, so it is empty when the wait runs out.
    waitUntil([&] { return (window = shownWindow(title, width, height)).has_value(); });
    return window;
}

std::optional<X11Screen::ShownWindow> X11Screen::shownDialogOf(unsigned long owner) {
    return firstShownWindow(display_, [&](Window window, const XWindowAttributes&) {
        Window transientFor = 0;
        // The owner is the window named in the candidate's WM_TRANSIENT_FOR hint; a window without
        // the hint is passed over.
        return XGetTransientForHint(display_, window, &transientFor) && transientFor == owner;
    });
}

std::vector<X11Screen::ShownWindow> X11Screen::shownPopups() {
    return shownWindows(
        display_, [](Window, const XWindowAttributes& attributes) { return attributes.override_redirect; },
        false);
}

void X11Screen::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // The sync waits until the server has handled the request, and the pause lets the application
    // handle the focus event. A window that is not viewable makes the server answer BadMatch,
    // which ignoreVanishedWindows drops, so no failure shows here.
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
}

void X11Screen::tapKey(unsigned long key, std::optional<unsigned long> modifier) {
    // A keycode stands for a key and not for a character: "a" and "A" share one, which is why
    // capitals need the modifier.
    const KeyCode code = XKeysymToKeycode(display_, key);
    const KeyCode modifierCode = modifier ? XKeysymToKeycode(display_, *modifier) : 0;
    if (modifier) {
        // The modifier goes down before the key and comes up after it, so the application sees it
        // held for the whole tap. XTest takes the last argument as a delay, and CurrentTime is 0,
        // so nothing is held back.
        XTestFakeKeyEvent(display_, modifierCode, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (modifier) {
        XTestFakeKeyEvent(display_, modifierCode, False, CurrentTime);
    }
    XFlush(display_);
}

void X11Screen::type(unsigned long key, bool control) {
    tapKey(key, control ? std::optional<unsigned long>(XK_Control_L) : std::nullopt);
    std::this_thread::sleep_for(60ms);
}

void X11Screen::typeText(const std::string& text) {
    for (const char character : text) {
        const bool capital = character >= 'A' && character <= 'Z';
        KeySym key = XK_space;
        if (capital) {
            // Capitals are sent as the small letter's key with Shift: "C" gives XK_a + 2, which is
            // XK_c.
            key = XK_a + (character - 'A');
        } else if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9')) {
            // The keysyms of these characters equal their ASCII codes, so the character serves as
            // the keysym.
            key = static_cast<KeySym>(character);
        } else {
            // The assertion leaves typeText at the first other character, with the text before it
            // already typed.
            ASSERT_EQ(character, ' ') << "typeText types letters, digits and spaces";
        }
        tapKey(key, capital ? std::optional<unsigned long>(XK_Shift_L) : std::nullopt);
        std::this_thread::sleep_for(30ms);
    }
}

void X11Screen::holdKey(unsigned long key, std::chrono::milliseconds duration) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    // Without this flush the press would wait in the buffer and reach the server together with the
    // release, and the key would not be held at all.
    XFlush(display_);
    std::this_thread::sleep_for(duration);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
}

void X11Screen::pressKey(unsigned long key) {
    // The key stays down on the server until releaseKey is called with the same key.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    XFlush(display_);
}

void X11Screen::releaseKey(unsigned long key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
    XFlush(display_);
}

void X11Screen::movePointer(int x, int y) {
    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

void X11Screen::click(int x, int y) {
    pressButton(x, y, 1);
}

void X11Screen::rightClick(int x, int y) {
    pressButton(x, y, 3);
}

void X11Screen::pressButton(int x, int y, unsigned button) {
    // The pointer arrives first, as a hand would bring it, so the widget under it knows it is hovered.
    movePointer(x, y);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(100ms);
}

void X11Screen::scrollDown(int x, int y, int steps) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    for (int step = 0; step < steps; ++step) {
        // X reports one notch of the wheel as a press and release of button 5; with `steps` at 0
        // the pointer only moves.
        XTestFakeButtonEvent(display_, 5, True, CurrentTime);
        XTestFakeButtonEvent(display_, 5, False, CurrentTime);
    }
    XFlush(display_);
}

std::string X11Screen::clipboard(const std::string& target) {
    return readSelection("clipboard", target);
}

std::string X11Screen::primarySelection() {
    return readSelection("primary", {});
}

std::string X11Screen::readSelection(const std::string& selection, const std::string& target) {
    // With display ":5001" and target "text/html" the shell runs: DISPLAY=:5001 xclip -selection
    // clipboard -o -t 'text/html' 2>/dev/null. Errors are discarded, so a missing xclip and a
    // selection nobody owns both read as an empty string.
    const std::string command = "DISPLAY=" + displayName_ + " xclip -selection " + selection + " -o" +
                                (target.empty() ? std::string() : " -t '" + target + "'") + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            // Appending by length keeps NUL bytes, which a target such as an image can contain.
            text.append(buffer, read);
        }
        ::pclose(pipe);
    }
    return text;
}

unsigned long X11Screen::pixel(unsigned long window, int x, int y) {
    // The point is relative to the window. One outside it is refused with BadMatch, which the
    // handler drops, and the result is 0, the same value as black.
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return 0;
    }
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

QImage X11Screen::screenImage() {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    QImage picture(width, height, QImage::Format_RGB32);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "the screen could not be read";
        return picture;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Format_RGB32 wants the top byte set: a pixel read as 0x336699 is stored as
            // 0xFF336699.
            picture.setPixel(x, y, static_cast<unsigned>(XGetPixel(image, x, y) | 0xFF000000));
        }
    }
    XDestroyImage(image);
    return picture;
}

QImage X11Screen::screenshot(const std::string& name) {
    const QImage picture = screenImage();
    const char* chosen = std::getenv("TAMSEL_SCREENSHOTS");
    // Beside the test programs in the build folder, wherever the tests were started from.
    const std::filesystem::path folder = chosen && *chosen
                                             ? std::filesystem::path(chosen)
                                             : platform::executablePath().parent_path() / "screenshots";
    std::error_code creation;
    // The error code keeps a failure from throwing; a folder that could not be made shows up as
    // the failed save below.
    std::filesystem::create_directories(folder, creation);
    const std::filesystem::path file = folder / (name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    return picture;
}

} // namespace tamsel::testing
