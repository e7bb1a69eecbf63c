// The app's tray item in an XEmbed system tray, on a desktop without a StatusNotifierItem host: the test
// plays the tray, takes the item's window in, and opens its menu with a right click as a person would.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// The tray's place at the top right of the screen, and the size it gives each icon.
constexpr int trayX = 1800;
constexpr int trayY = 0;
constexpr int iconSize = 22;
// XEmbed's system tray opcode that asks the tray to take an icon in.
constexpr long systemTrayRequestDock = 0;

class StatusItemProgramTest : public AppProgramTest {
protected:
    // Becomes the screen's system tray: owns its selection and tells the clients so.
    void becomeTheTray() {
        Display* x = display();
        tray_ = XCreateSimpleWindow(x, DefaultRootWindow(x), trayX, trayY, 120, iconSize, 0, 0, 0x303030);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(x, tray_, CWOverrideRedirect, &attributes);
        XMapWindow(x, tray_);
        const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(x, selection, tray_, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = DefaultRootWindow(x);
        manager.xclient.message_type = XInternAtom(x, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(tray_);
        XSendEvent(x, DefaultRootWindow(x), False, StructureNotifyMask, &manager);
        XSync(x, False);
    }

    // The icon window of the first dock request, within a few seconds.
    std::optional<Window> dockRequest() {
        Display* x = display();
        const Atom opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(x) > 0) {
                XEvent event{};
                XNextEvent(x, &event);
                if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                    event.xclient.data.l[1] == systemTrayRequestDock) {
                    return static_cast<Window>(event.xclient.data.l[2]);
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Takes the icon in as a tray does: into the tray's window, sized and shown.
    void embed(Window icon) {
        Display* x = display();
        XReparentWindow(x, icon, tray_, 0, 0);
        XResizeWindow(x, icon, iconSize, iconSize);
        XMapRaised(x, icon);
        XSync(x, False);
    }

    // The viewable pop-up windows other than the tray and those in `known`.
    std::vector<ShownWindow> popups(const std::vector<ShownWindow>& known = {}) {
        std::vector<ShownWindow> found = shownPopups();
        std::erase_if(found, [&](const ShownWindow& popup) {
            return popup.id == tray_ ||
                   std::any_of(known.begin(), known.end(),
                               [&](const ShownWindow& window) { return window.id == popup.id; });
        });
        return found;
    }

    Window tray_ = 0;
};

TEST_F(StatusItemProgramTest, ARightClickOnTheIconInAnXEmbedTrayOpensTheMenuWithItsRecentDictations) {
    {
        tamsel::testing::StoreBuilder builder(dataFolder());
        const double now = platform::Date::now().secondsSince1970();
        builder.dictation("notes", "Send the draft to Priya before lunch.",
                          platform::Date::fromSecondsSince1970(now - 120));
        builder.dictation("notes", "Book the room for Thursday.\nTwo hours.",
                          platform::Date::fromSecondsSince1970(now - 60));
    }
    becomeTheTray();
    launch();
    const std::optional<Window> icon = dockRequest();
    ASSERT_TRUE(icon.has_value()) << appErrors();
    embed(*icon);
    // The bird shows in the tray: light pixels on its dark ground.
    ASSERT_TRUE(waitUntil([&] { return pixel(tray_, 10, 9) != pixel(tray_, 100, 10); }, 5s));
    screenshot("tray-icon");

    // The indicator's notice may be up already; the menu is the pop-up that comes after the click.
    const std::vector<ShownWindow> before = popups();
    rightClick(trayX + iconSize / 2, trayY + iconSize / 2);
    std::vector<ShownWindow> menus;
    ASSERT_TRUE(waitUntil([&] { return !(menus = popups(before)).empty(); }, 5s)) << appErrors();
    screenshot("tray-menu");
    const ShownWindow menu = menus.front();
    // Over "Recent dictations", the second row, the submenu opens beside it.
    const int rowHeight = menu.height / 8;
    movePointer(menu.x + menu.width / 2, menu.y + rowHeight + rowHeight / 2);
    EXPECT_TRUE(waitUntil([&] { return popups(before).size() >= 2; }, 5s));
    screenshot("tray-recent-dictations");
}

} // namespace
} // namespace tamsel::app::testing
