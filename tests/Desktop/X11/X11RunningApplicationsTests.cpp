// The application in front of a private X server, told gone and brought back to the front: with no
// window manager by raising and focusing its window, with one by asking it through _NET_ACTIVE_WINDOW.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "tests/Desktop/X11/X11TestServer.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tamsel {
namespace {

using namespace std::chrono_literals;

// Creates bare X windows that claim invented process ids and checks how X11RunningApplications
// finds, recognises and activates them. The tests change the server through display_, which
// applications_ is never handed, so changes are synced before applications_ is asked about them.
// The first two tests have no window manager and steer by input focus; the last one sets a
// manager's properties itself and reads the request that activate() sends.
void setCardinal(Display* display, Window window, const char* name, Atom type, long value) {
    // Format 32 makes Xlib read the data as C longs, 8 bytes each on 64-bit Linux, so the value
    // has to be a long; the address of an int would be read past its end.
    XChangeProperty(display, window, XInternAtom(display, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// A mapped top-level window of process `pid`, of the application `windowClass`.
Window applicationWindow(Display* display, long pid, const char* windowClass) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
    setCardinal(display, window, "_NET_WM_PID", XA_CARDINAL, pid);
    XClassHint hint{const_cast<char*>(windowClass), const_cast<char*>(windowClass)};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    // Xlib buffers requests. XSync sends them and waits until the server has handled them, so
    // another connection sees the finished window.
    XSync(display, False);
    return window;
}

// The window must be mapped and viewable already, or the server answers XSetInputFocus with
// BadMatch.
void focus(Display* display, Window window) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

class X11RunningApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_XVFB(server_);
        connection_ = platform::X11Connection::open();
        ASSERT_NE(connection_, nullptr);
        display_ = connection_->display();
    }

    // Members are destroyed in reverse order: applications_ first, then the connection, and the
    // server last, so nothing outlives the server it talks to. display_ is borrowed from
    // connection_.
    std::unique_ptr<testing::XvfbServer> server_;
    std::unique_ptr<platform::X11Connection> connection_;
    Display* display_ = nullptr;
    // Constructed with the fixture, before SetUp starts the server, so it has to find the display
    // when it is used.
    platform::X11RunningApplications applications_;
};

TEST_F(X11RunningApplicationsTest, WithoutAWindowManagerActivatingRaisesAndFocusesTheWindow) {
    const Window editor = applicationWindow(display_, 4242, "gedit");
    const Window terminal = applicationWindow(display_, 5151, "xterm");
    focus(display_, editor);
    const std::optional<platform::RunningApplication> front = applications_.frontmost();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->processIdentifier, 4242);
    EXPECT_EQ(front->windowNumber, static_cast<std::int64_t>(editor));
    // The test starts no process 4242; the answer has to come from the window and the id written
    // on it.
    EXPECT_FALSE(applications_.isTerminated(*front));

    focus(display_, terminal);
    EXPECT_EQ(applications_.frontmost()->processIdentifier, 5151);
    applications_.activate(*front);
    EXPECT_EQ(applications_.frontmost()->processIdentifier, 4242);
    // Asks the server directly, so the result does not rest on frontmost() alone.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    EXPECT_EQ(focused, editor);
}

TEST_F(X11RunningApplicationsTest, AnApplicationHasGoneWhenItsWindowHasOrNowBelongsToAnotherProcess) {
    const Window editor = applicationWindow(display_, 4242, "gedit");
    const Window viewer = applicationWindow(display_, 6363, "eog");
    focus(display_, editor);
    const platform::RunningApplication seenEditor = *applications_.frontmost();
    focus(display_, viewer);
    const platform::RunningApplication seenViewer = *applications_.frontmost();

    XDestroyWindow(display_, editor);
    // The window keeps its id while its process changes from 6363 to 7474, as when an id is used
    // again by another application.
    setCardinal(display_, viewer, "_NET_WM_PID", XA_CARDINAL, 7474);
    XSync(display_, False);
    EXPECT_TRUE(applications_.isTerminated(seenEditor));
    EXPECT_TRUE(applications_.isTerminated(seenViewer));
    // Activating what has gone asks for nothing and breaks nothing.
    applications_.activate(seenEditor);
    // The viewer still has the focus, now under its new process id.
    EXPECT_EQ(applications_.frontmost()->processIdentifier, 7474);
}

TEST_F(X11RunningApplicationsTest, WithAWindowManagerActivatingAsksItOnTheUsersBehalf) {
    const Window editor = applicationWindow(display_, 4242, "gedit");
    // Playing the window manager: its check window names itself, and requests sent to the root window
    // come to it.
    const Window check = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    // Under EWMH a manager counts as present when the root's property leads to a window whose own
    // property names itself; a leftover root property alone would not do.
    setCardinal(display_, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, static_cast<long>(check));
    setCardinal(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                static_cast<long>(check));
    // No window is given the focus in this test, so this property is what marks the editor as the
    // active one.
    setCardinal(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW,
                static_cast<long>(editor));
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    const platform::RunningApplication seen = *applications_.frontmost();
    EXPECT_EQ(seen.windowNumber, static_cast<std::int64_t>(editor));

    applications_.activate(seen);
    const Atom activeWindow = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    std::optional<XClientMessageEvent> request;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!request && std::chrono::steady_clock::now() < deadline) {
        // XNextEvent blocks on an empty queue, which would defeat the deadline, so it is called
        // only while XPending reports events. Events of other kinds are dropped.
        while (XPending(display_) > 0) {
            XEvent event{};
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == activeWindow) {
                request = event.xclient;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(request.has_value());
    // The message goes to the root window, but its window field names the window to activate.
    EXPECT_EQ(request->window, editor);
    EXPECT_EQ(request->format, 32);
    // Source 2: a pager acting for the user.
    EXPECT_EQ(request->data.l[0], 2);
}

} // namespace
} // namespace tamsel
