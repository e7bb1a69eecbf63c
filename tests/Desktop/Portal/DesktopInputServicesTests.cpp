// The back ends a session gets installed: the portals' under Wayland, X11's otherwise.
#include <QDBusConnection>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/DesktopInputServices.h"
#include "Platform/Desktop/ModuleRunningApplications.h"
#include "Platform/Desktop/Portal/PortalAccessibilityTrust.h"
#include "Platform/Desktop/Portal/PortalPasteboard.h"
#include "Platform/Desktop/Portal/PortalSyntheticKeyboard.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

// Holds what both tests share. Members are built in declaration order, and that order matters: the
// platform variable, then the application, then the settings file inside its temporary directory.
class DesktopInputServicesTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the installed back ends are let go while
    // the application still exists.
    void TearDown() override { uninstall(); }
    // The four install points are static and outlast a test, so each is set back to null. The
    // Wayland test also calls this itself, so clearing twice has to work.
    static void uninstall() {
        AccessibilityTrust::install(nullptr);
        SyntheticKeyboard::install(nullptr);
        Pasteboard::install(nullptr);
        RunningApplications::install(nullptr);
    }

    // The clipboard needs a GUI application, which needs no display on the offscreen platform.
    struct OffscreenPlatform {
        OffscreenPlatform() { environment.set("QT_QPA_PLATFORM", "offscreen"); }
        // Part of a member declared ahead of the application, because Qt reads QT_QPA_PLATFORM
        // while QGuiApplication is being constructed.
        tamsel::testing::ScopedEnvironment environment;
    } offscreen;
    // QGuiApplication takes argc by reference, so it is a member that outlives the application.
    int argc = 0;
    QGuiApplication application{argc, nullptr};
    tamsel::testing::TemporaryDirectory directory;
    UserDefaults defaults{directory.path() / "defaults.json"};
};

TEST_F(DesktopInputServicesTest, AWaylandSessionGetsThePortals) {
    // The setting decides the session, so the result does not depend on the desktop the tests run
    // under.
    defaults.set(desktopSessionKey, "wayland");
    // Declared outside the inner block so that the bus outlives the services connected to it.
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    TAMSEL_START_OR_SKIP(bus, tamsel::testing::PrivateBus);
    {
        DesktopInputServices services = DesktopInputServices::install(
            [] { return std::vector<ShortcutBinding>{}; }, defaults,
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), QStringLiteral("wiring")));
        EXPECT_EQ(services.session, DesktopSession::wayland);
        // The cast gives null for any other class, so each of these checks pins the concrete back
        // end and not just that one exists.
        EXPECT_NE(std::dynamic_pointer_cast<PortalKeyTap>(services.keyTap), nullptr);
        // A bus with no shortcut portal: the desktop's own settings run the command.
        EXPECT_EQ(services.shortcutRoad(), ShortcutRoad::command);
        EXPECT_NE(std::dynamic_pointer_cast<PortalAccessibilityTrust>(AccessibilityTrust::installed()),
                  nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<PortalSyntheticKeyboard>(SyntheticKeyboard::installed()),
                  nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<PortalPasteboard>(Pasteboard::installed()), nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<ModuleRunningApplications>(RunningApplications::installed()),
                  nullptr);
        // The back ends are dropped here, not left to TearDown, because the local bus is gone by
        // the time TearDown runs.
        services.keyTap.reset();
        uninstall();
    }
    // Qt keeps a named connection until it is disconnected by name, and this comes after the block
    // has released the services.
    QDBusConnection::disconnectFromBus(QStringLiteral("wiring"));
}

TEST_F(DesktopInputServicesTest, AnX11SessionGetsX11sOwn) {
    defaults.set(desktopSessionKey, "x11");
    // No bus connection is passed: this path is checked without a private bus.
    const DesktopInputServices services =
        DesktopInputServices::install([] { return std::vector<ShortcutBinding>{}; }, defaults);
    EXPECT_EQ(services.session, DesktopSession::x11);
    EXPECT_NE(std::dynamic_pointer_cast<X11KeyTap>(services.keyTap), nullptr);
    EXPECT_EQ(services.shortcutRoad(), ShortcutRoad::keyTap);
    EXPECT_FALSE(services.desktopTriggers);
    EXPECT_NE(std::dynamic_pointer_cast<X11SyntheticKeyboard>(SyntheticKeyboard::installed()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<QtPasteboard>(Pasteboard::installed()), nullptr);
}

} // namespace
} // namespace platform
