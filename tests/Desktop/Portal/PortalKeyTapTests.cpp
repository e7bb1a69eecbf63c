// The global shortcuts through the desktop's shortcut portal: what the fake portal is asked to bind, and
// the Hotkey's events for the shortcuts' activations.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Desktop/Portal/PortalAccessibilityTrust.h"
#include "Platform/Desktop/Portal/PortalKeyTap.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/Portal/PortalFixture.h"
#include "tests/Desktop/X11/HotkeyEventLog.h"

namespace tamsel {
namespace {

using Triggers = std::map<std::string, std::string>;
using HotkeyEvents = std::vector<std::string>;

class PortalKeyTapTest : public testing::PortalFixture {
protected:
    void startHotkey() {
        tap = std::make_shared<platform::PortalKeyTap>(client,
                                                       [this] { return Shortcuts::bindings(defaults); });
        hotkey = std::make_unique<Hotkey>(tap, std::make_shared<platform::PortalAccessibilityTrust>(client),
                                          defaults);
        hotkey->install();
        log = std::make_unique<testing::HotkeyEventLog>(*hotkey);
    }

    void TearDown() override {
        log.reset();
        hotkey.reset();
        tap.reset();
        PortalFixture::TearDown();
    }

    std::shared_ptr<platform::PortalKeyTap> tap;
    std::unique_ptr<Hotkey> hotkey;
    std::unique_ptr<testing::HotkeyEventLog> log;
};

TEST_F(PortalKeyTapTest, TheStoredShortcutsAreBoundAndTheDesktopsWordsAreKept) {
    startPortal();
    portal->setTriggerDescription("toggle", "Ctrl+Alt+Space");
    startHotkey();
    EXPECT_EQ(portal->boundShortcuts(), (Triggers{{"hold", "Control_R"}, {"toggle", "CTRL+ALT+space"}}));
    EXPECT_EQ(tap->triggers(), (Triggers{{"hold", "Desktop Control_R"}, {"toggle", "Ctrl+Alt+Space"}}));
}

TEST_F(PortalKeyTapTest, ActivationsAreTheHoldAndTheToggle) {
    namespace flags = platform::EventFlags;
    startPortal();
    // A modifier key on its own and a key chord as the hold.
    for (const nlohmann::json& hold :
         {nlohmann::json(), nlohmann::json::array({testing::keys::k, flags::command | flags::shift})}) {
        SCOPED_TRACE(hold.dump());
        if (!hold.is_null()) {
            defaults.set("shortcut.hold", hold);
        }
        startHotkey();
        portal->activate("hold");
        portal->deactivate("hold");
        portal->activate("toggle");
        portal->deactivate("toggle");
        EXPECT_EQ(log->first(3), (HotkeyEvents{"holdPressed", "holdReleased", "toggled(duringHold: false)"}));
        log.reset();
        hotkey.reset();
    }
}

TEST_F(PortalKeyTapTest, TheToggleDuringAHoldIsTheToggleDuringHold) {
    startPortal();
    startHotkey();
    portal->activate("hold");
    portal->activate("toggle");
    portal->deactivate("toggle");
    portal->deactivate("hold");
    EXPECT_EQ(log->first(2), (HotkeyEvents{"holdPressed", "toggled(duringHold: true)"}));
}

TEST_F(PortalKeyTapTest, ChangedShortcutsAreBoundAgain) {
    namespace flags = platform::EventFlags;
    startPortal();
    startHotkey();
    ASSERT_EQ(Shortcuts::set(Shortcut(testing::keys::k, flags::control | flags::option),
                             Shortcuts::Slot::toggle, defaults),
              std::nullopt);
    tap->waitUntilBound();
    EXPECT_EQ(portal->bindCount(), 2);
    EXPECT_EQ(portal->boundShortcuts(), (Triggers{{"hold", "Control_R"}, {"toggle", "CTRL+ALT+k"}}));
    portal->activate("toggle");
    EXPECT_EQ(log->first(1), (HotkeyEvents{"toggled(duringHold: false)"}));
}

TEST_F(PortalKeyTapTest, WithoutTheShortcutPortalTheTapIsRefused) {
    startPortal({.globalShortcuts = false});
    tap = std::make_shared<platform::PortalKeyTap>(client, [this] { return Shortcuts::bindings(defaults); });
    Hotkey refused(tap, std::make_shared<platform::PortalAccessibilityTrust>(client), defaults);
    EXPECT_THROW(refused.install(), PermissionRequired);
    EXPECT_EQ(portal->bindCount(), 0);
}

TEST_F(PortalKeyTapTest, AGrantWithNoShortcutIsARefusalThatNamesEachShortcut) {
    startPortal({.withheldShortcuts = {"hold", "toggle"}});
    platform::LogCapture capture;
    tap = std::make_shared<platform::PortalKeyTap>(client, [this] { return Shortcuts::bindings(defaults); });
    Hotkey refused(tap, std::make_shared<platform::PortalAccessibilityTrust>(client), defaults);
    EXPECT_THROW(refused.install(), PermissionRequired);
    EXPECT_EQ(portal->bindCount(), 1);
    EXPECT_FALSE(tap->isValid());
    EXPECT_TRUE(tap->triggers().empty());
    const std::vector<std::string> messages = capture.messages();
    for (const std::string slot : {"hold", "toggle"}) {
        EXPECT_NE(std::ranges::find(messages, "hotkey shortcut " + slot + " was not bound by the desktop"),
                  messages.end())
            << slot;
    }
}

TEST_F(PortalKeyTapTest, AShortcutLeftOutOfTheGrantIsNeverReportedWhileTheOtherWorks) {
    startPortal({.withheldShortcuts = {"toggle"}});
    platform::LogCapture capture;
    startHotkey();
    EXPECT_EQ(tap->triggers(), (Triggers{{"hold", "Desktop Control_R"}}));
    portal->activate("toggle");
    portal->deactivate("toggle");
    portal->activate("hold");
    portal->deactivate("hold");
    EXPECT_EQ(log->first(2), (HotkeyEvents{"holdPressed", "holdReleased"}));
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(std::ranges::find(messages, "hotkey shortcut toggle was not bound by the desktop"),
              messages.end());
    EXPECT_EQ(std::ranges::find(messages, "hotkey shortcut hold was not bound by the desktop"),
              messages.end());
}

} // namespace
} // namespace tamsel
