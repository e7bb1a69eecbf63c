// What the indicator's window asks of X11 beyond Qt, against a private X server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11IndicatorWindow.h"
#include "Platform/Desktop/X11/X11WindowProperties.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/ScopedEnvironment.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tamsel {
namespace {

using namespace std::chrono_literals;

// Checks how the indicator's X11 helpers notice a workspace change, type a window as a
// notification and detect a compositor. The bare server has no window manager, so the tests play
// that part: they write the root properties and take the compositor's selection themselves. The
// helpers find the server through DISPLAY, which each test therefore sets first.
void setCurrentDesktop(Display* display, long desktop) {
    // Xlib takes data of format 32 as an array of long, even where long has 64 bits, so the
    // address of a long is what it needs.
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CURRENT_DESKTOP", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    // The request has no reply and could otherwise stay in Xlib's buffer while the test sleeps.
    XFlush(display);
}

TEST(X11IndicatorWindowTest, AWorkspaceChangeIsReportedAndOtherPropertiesAreNot) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::ScopedEnvironment environment;
    environment.set("DISPLAY", server->display());
    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    std::atomic<int> changes = 0;
    {
        platform::X11CurrentDesktopWatcher watcher([&changes] { ++changes; });
        ASSERT_TRUE(watcher.isWatching());
        // Another root property: nothing.
        XChangeProperty(connection->display(), DefaultRootWindow(connection->display()),
                        XInternAtom(connection->display(), "_NET_WORKAREA", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>("\0\0\0\0"), 1);
        // Sent after the other property on the same connection, so the server handles it second. A
        // total of 1 then shows that the first was not counted.
        setCurrentDesktop(connection->display(), 1);
        // Waits at most 200 times 10 ms, or 2 seconds.
        for (int wait = 0; wait < 200 && changes.load() == 0; ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        // Leaves time for a wrong second report to arrive before the count is checked.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(changes.load(), 1);
    }
    // Stopped with the watcher: later changes reach no one.
    setCurrentDesktop(connection->display(), 2);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(changes.load(), 1);
}

TEST(X11IndicatorWindowTest, TheWindowIsTypedANotificationAndNoCompositorRunsOnABareServer) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::ScopedEnvironment environment;
    environment.set("DISPLAY", server->display());
    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    Display* display = connection->display();
    EXPECT_FALSE(platform::X11IndicatorWindow::compositingManagerRunning());

    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 20, 0, 0, 0);
    // The round trip makes sure the window exists on the server before markNotification, which
    // gets just its id, refers to it.
    XSync(display, False);
    platform::X11IndicatorWindow::markNotification(window);
    std::vector<unsigned long> types =
        platform::x11CardinalListProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False));

    // A compositing manager owns its screen's selection.
    Window manager = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // The S0 in the name stands for screen 0. The owner need not be visible, so a window that is
    // never mapped will do.
    XSetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False), manager, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(platform::X11IndicatorWindow::compositingManagerRunning());
}

} // namespace
} // namespace tamsel
