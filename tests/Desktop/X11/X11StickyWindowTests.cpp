// The sticky window state on a private X server without a window manager: what the window carries for
// the manager to read when it maps.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11StickyWindow.h"
#include "Platform/Desktop/X11/X11WindowProperties.h"
#include "tests/Desktop/X11/X11TestServer.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tamsel {
namespace {

TEST(X11StickyWindowTest, WindowAsksForEveryWorkspaceAndKeepsItsOtherStates) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    Display* display = connection->display();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    const long above = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);

    platform::x11StickOnAllWorkspaces(display, window);
    platform::x11StickOnAllWorkspaces(display, window);

    const unsigned long sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const std::vector<unsigned long> states =
        platform::x11CardinalListProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    EXPECT_EQ(states, (std::vector<unsigned long>{static_cast<unsigned long>(above), sticky}));
    // Xlib hands 32-bit items back as longs, sign-extended: only the low 32 bits are the number.
    const auto desktop = platform::x11CardinalProperty(display, window, "_NET_WM_DESKTOP", XA_CARDINAL);
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(*desktop & 0xFFFFFFFFul, 0xFFFFFFFFul);
    XDestroyWindow(display, window);
}

} // namespace
} // namespace tamsel
