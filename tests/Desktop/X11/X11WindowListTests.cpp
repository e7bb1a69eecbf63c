// The on-screen windows of a private X server, as the indicator's window sampling reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11WindowList.h"
#include "tests/Desktop/X11/X11TestServer.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tamsel {
namespace {

// Maps windows of different kinds on a private X server and compares them with what X11WindowList
// reports. mapWindow turns a MappedWindow into a real window and writes only the properties whose
// optional is set, so a test can also check how a missing one is reported. It does not sync: the
// caller does that once after building its windows and before asking for the list.
struct MappedWindow {
    int x, y, width, height;
    std::optional<unsigned long> pid;
    std::optional<unsigned long> opacity;
    std::optional<const char*> windowType;
    bool overrideRedirect = false;
};

Window mapWindow(Display* display, const MappedWindow& spec) {
    XSetWindowAttributes attributes{};
    // The server lets override-redirect windows bypass a window manager, as menus and tooltips do.
    attributes.override_redirect = spec.overrideRedirect ? True : False;
    // CWOverrideRedirect tells the server which attribute to read; the other fields of the struct
    // are ignored.
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), spec.x, spec.y, spec.width, spec.height, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    if (spec.pid) {
        const long value = static_cast<long>(*spec.pid);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (spec.opacity) {
        const long value = static_cast<long>(*spec.opacity);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    if (spec.windowType) {
        const long value = static_cast<long>(XInternAtom(display, *spec.windowType, False));
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XMapWindow(display, window);
    return window;
}

// New windows go on top of the stack, so the order from the front is popup, desktop, dock, bottom
// until the raise moves bottom to the front. The list then holds bottom, popup and dock: the
// desktop window and the unmapped one are left out.
TEST(X11WindowListTest, MappedWindowsComeBackFrontToBackWithIdsBoundsProcessesAndLayers) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    const auto connection = platform::X11Connection::open();
    ASSERT_NE(connection, nullptr);
    Display* display = connection->display();

    const Window bottom = mapWindow(display, {10, 20, 300, 200, 4242, std::nullopt, std::nullopt});
    const Window dock = mapWindow(display, {0, 0, 640, 30, 77, std::nullopt, "_NET_WM_WINDOW_TYPE_DOCK"});
    mapWindow(display, {0, 0, 640, 480, 5, std::nullopt, "_NET_WM_WINDOW_TYPE_DESKTOP"});
    const Window unmapped = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    const Window popup =
        mapWindow(display, {100, 120, 40, 60, std::nullopt, 0x7FFFFFFFul, std::nullopt, true});
    // Raising the first window puts it in front of the others.
    XRaiseWindow(display, bottom);
    // Besides sending the requests, this shows that the server refused none of them.
    ASSERT_EQ(connection->sync(), 0);

    platform::X11WindowList list;
    const auto windows = list.onScreenWindows();
    // Tells a missing list from one that is merely empty, and guards the dereferences below.
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 3u);

    const platform::WindowInfo& front = (*windows)[0];
    EXPECT_EQ(front.number, static_cast<std::int64_t>(bottom));
    EXPECT_EQ(front.ownerPID, 4242);
    EXPECT_EQ(front.layer, 0);
    // Without an opacity property alpha stays empty; it is not filled in as 1.
    EXPECT_FALSE(front.alpha);
    EXPECT_EQ(front.bounds, (platform::Rect{10, 20, 300, 200}));

    const platform::WindowInfo& middle = (*windows)[1];
    EXPECT_EQ(middle.number, static_cast<std::int64_t>(popup));
    EXPECT_FALSE(middle.ownerPID);
    // An override-redirect window without a type gets layer 101, yet it stands behind the raised
    // window of layer 0: the list follows the stacking order, not the layer.
    EXPECT_EQ(middle.layer, 101);
    ASSERT_TRUE(middle.alpha);
    // 0x7FFFFFFF out of 0xFFFFFFFF is just under one half, hence the tolerance.
    EXPECT_NEAR(*middle.alpha, 0.5, 1e-6);
    EXPECT_EQ(middle.bounds, (platform::Rect{100, 120, 40, 60}));

    const platform::WindowInfo& back = (*windows)[2];
    EXPECT_EQ(back.number, static_cast<std::int64_t>(dock));
    EXPECT_EQ(back.ownerPID, 77);
    EXPECT_EQ(back.layer, 20);
    for (const platform::WindowInfo& window : *windows) {
        EXPECT_NE(window.number, static_cast<std::int64_t>(unmapped));
    }
}

TEST(X11WindowListTest, WithoutADisplayThereIsNoList) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    platform::X11WindowList list;
    // A first successful read shows that the list worked before the server went away.
    ASSERT_TRUE(list.onScreenWindows());
    server->kill();
    // Xlib's default reaction to a lost connection is to exit the process, so reaching a result
    // here also shows that the list survives the loss.
    EXPECT_FALSE(list.onScreenWindows());
}

} // namespace
} // namespace tamsel
