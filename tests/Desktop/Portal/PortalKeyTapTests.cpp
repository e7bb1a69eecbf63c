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
    // Needs startPortal() first, since the tap talks through its client. The tap gets the bindings
    // as a function rather than a copy, so a later bind can read what the settings hold by then.
    // The log comes last because it is built on the hotkey.
    void startHotkey() {
        tap = std::make_shared<platform::PortalKeyTap>(
            client, [this] { return Shortcuts::bindings(defaults); }, defaults);
        hotkey =
            std::make_unique<Hotkey>(tap, std::make_shared<platform::PortalAccessibilityTrust>(), defaults);
        hotkey->install();
        log = std::make_unique<testing::HotkeyEventLog>(*hotkey);
    }

    // Users go before what they use: the log refers to the hotkey, the hotkey shares the tap, and
    // the tap shares the client that the base class drops. Some tests also call this by hand
    // between launches; the later call by the framework then finds the pointers empty.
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

// The stored shortcuts go in CreateSession and in BindShortcuts, for desktops bind from either; right Ctrl
// on its own becomes a chord, since the desktop would bind every Ctrl press.
TEST_F(PortalKeyTapTest, TheStoredShortcutsAreAskedForAtCreationAndBindingAndTheDesktopsWordsAreKept) {
    for (const bool kde : {false, true}) {
        SCOPED_TRACE(kde ? "binds only at creation" : "binds in BindShortcuts");
        startPortal({.bindsOnlyAtCreation = kde});
        // Set for the toggle alone, and before the hotkey starts, so one run shows both a
        // description chosen here and the fake's own "Desktop CTRL+ALT+d" for the hold.
        portal->setTriggerDescription("toggle", "Ctrl+Alt+Space");
        // Has to exist before the hotkey starts, as the message looked for below is logged while
        // the shortcuts are being bound.
        platform::LogCapture capture;
        startHotkey();
        const Triggers asked{{"hold", "CTRL+ALT+d"}, {"toggle", "CTRL+ALT+space"}};
        EXPECT_EQ(portal->createdShortcuts(), asked);
        EXPECT_EQ(portal->boundShortcuts(), asked);
        EXPECT_EQ(tap->triggers(), (Triggers{{"hold", "Desktop CTRL+ALT+d"}, {"toggle", "Ctrl+Alt+Space"}}));
        const std::vector<std::string> messages = capture.messages();
        EXPECT_NE(
            std::ranges::find(messages, "hotkey shortcut toggle bound by the desktop to Ctrl+Alt+Space"),
            messages.end());
        portal->activate("hold");
        portal->deactivate("hold");
        EXPECT_EQ(log->first(2), (HotkeyEvents{"holdPressed", "holdReleased"}));
        // Ends this pass by hand, so that the next one starts a new portal with the other option.
        TearDown();
    }
}

TEST_F(PortalKeyTapTest, TheSessionTokenIsKeptAcrossLaunches) {
    startPortal();
    startHotkey();
    TearDown();
    startPortal();
    startHotkey();
    const std::vector<std::string> tokens = portal->sessionTokens();
    // The second start made a new fake portal, whose list holds the second launch's token and
    // nothing from the first.
    ASSERT_EQ(tokens.size(), 1U);
    EXPECT_EQ(defaults.string(platform::PortalKeyTap::sessionTokenKey), tokens[0]);
    EXPECT_TRUE(tokens[0].starts_with("tamsel_")) << tokens[0];

    // Another user's settings are another app to the desktop.
    testing::TemporaryDirectory otherFolder;
    platform::UserDefaults other(otherFolder.path() / "defaults.json");
    // Shares the client with the hotkey's tap but has its own settings file, where no token is
    // stored yet. The portal therefore lists two sessions, the hotkey's at index 0 and this one at
    // index 1.
    platform::PortalKeyTap stranger(
        client, [&] { return Shortcuts::bindings(other); }, other);
    // The callbacks do nothing, because the token sent while starting is all that is compared.
    ASSERT_TRUE(stranger.start(
        [](platform::KeyEventType, const platform::KeyEvent&) { return platform::KeyDisposition::pass; },
        [](const std::string&, bool) {}));
    ASSERT_EQ(portal->sessionTokens().size(), 2U);
    EXPECT_NE(portal->sessionTokens()[1], tokens[0]);
}

TEST_F(PortalKeyTapTest, ActivationsAreTheHoldAndTheToggle) {
    namespace flags = platform::EventFlags;
    startPortal();
    // A modifier key on its own and a key chord as the hold.
    for (const nlohmann::json& hold :
         {nlohmann::json(), nlohmann::json::array({testing::keys::k, flags::command | flags::shift})}) {
        SCOPED_TRACE(hold.dump());
        // A null leaves the settings alone, so the first round runs with the default hold; the
        // second stores a key code with its modifier flags.
        if (!hold.is_null()) {
            defaults.set("shortcut.hold", hold);
        }
        startHotkey();
        portal->activate("hold");
        portal->deactivate("hold");
        portal->activate("toggle");
        portal->deactivate("toggle");
        // Four signals give three events: the hold reports both its press and its release, the
        // toggle its activation alone.
        EXPECT_EQ(log->first(3), (HotkeyEvents{"holdPressed", "holdReleased", "toggled(duringHold: false)"}));
        // The portal stays up for both rounds, so only the log and then the hotkey it refers to
        // are dropped; startHotkey() replaces the tap.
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
    // The same activation reads "duringHold: false" when no hold is down, so the order of the
    // signals above decides the flag.
    EXPECT_EQ(log->first(2), (HotkeyEvents{"holdPressed", "toggled(duringHold: true)"}));
}

TEST_F(PortalKeyTapTest, ChangedShortcutsAreBoundAgain) {
    namespace flags = platform::EventFlags;
    startPortal();
    startHotkey();
    // Written to the settings that the tap was given, and nullopt means that the change was
    // accepted. Nothing here tells the tap to bind again; it notices the change itself.
    ASSERT_EQ(Shortcuts::set(Shortcut(testing::keys::k, flags::control | flags::option),
                             Shortcuts::Slot::toggle, defaults),
              std::nullopt);
    // Without this wait the count below could be read before the second bind. The first bind came
    // from the install, the second from the change, and it carries both slots although the hold
    // stayed the same.
    tap->waitUntilBound();
    EXPECT_EQ(portal->bindCount(), 2);
    EXPECT_EQ(portal->boundShortcuts(), (Triggers{{"hold", "CTRL+ALT+d"}, {"toggle", "CTRL+ALT+k"}}));
    portal->activate("toggle");
    EXPECT_EQ(log->first(1), (HotkeyEvents{"toggled(duringHold: false)"}));
}

TEST_F(PortalKeyTapTest, WithoutTheShortcutPortalTheTapIsRefused) {
    startPortal({.globalShortcuts = false});
    tap = std::make_shared<platform::PortalKeyTap>(
        client, [this] { return Shortcuts::bindings(defaults); }, defaults);
    // A local hotkey rather than startHotkey(), because install() throws here and there are no
    // events to log.
    Hotkey refused(tap, std::make_shared<platform::PortalAccessibilityTrust>(), defaults);
    EXPECT_THROW(refused.install(), PermissionRequired);
    // Refused before any bind is asked for, unlike a grant that comes back without shortcuts,
    // where the count is 1.
    EXPECT_EQ(portal->bindCount(), 0);
}

// Left out of the grant, or granted with no trigger: either way no key starts it.
TEST_F(PortalKeyTapTest, AGrantWithNoShortcutIsARefusalThatNamesEachShortcut) {
    for (const bool emptyTriggers : {false, true}) {
        SCOPED_TRACE(emptyTriggers ? "empty triggers" : "withheld");
        testing::FakePortal::Options options;
        if (!emptyTriggers) {
            options.withheldShortcuts = {"hold", "toggle"};
        }
        startPortal(options);
        if (emptyTriggers) {
            portal->setTriggerDescription("hold", "");
            // A blank description counts as no trigger, just as the empty one does.
            portal->setTriggerDescription("toggle", " ");
        }
        platform::LogCapture capture;
        tap = std::make_shared<platform::PortalKeyTap>(
            client, [this] { return Shortcuts::bindings(defaults); }, defaults);
        Hotkey refused(tap, std::make_shared<platform::PortalAccessibilityTrust>(), defaults);
        EXPECT_THROW(refused.install(), PermissionRequired);
        // The request did reach the portal, so the refusal comes from reading its answer.
        EXPECT_EQ(portal->bindCount(), 1);
        EXPECT_FALSE(tap->isValid());
        EXPECT_TRUE(tap->triggers().empty());
        const std::vector<std::string> messages = capture.messages();
        for (const std::string slot : {"hold", "toggle"}) {
            EXPECT_NE(
                std::ranges::find(messages, "hotkey shortcut " + slot + " was not bound by the desktop"),
                messages.end())
                << slot;
        }
        tap.reset();
        TearDown();
    }
}

TEST_F(PortalKeyTapTest, AShortcutLeftOutOfTheGrantIsNeverReportedWhileTheOtherWorks) {
    startPortal({.withheldShortcuts = {"toggle"}});
    platform::LogCapture capture;
    startHotkey();
    EXPECT_EQ(tap->triggers(), (Triggers{{"hold", "Desktop CTRL+ALT+d"}}));
    // The withheld shortcut is activated first on purpose: if it were reported, its event would
    // stand ahead of the hold's in the first two compared below.
    portal->activate("toggle");
    portal->deactivate("toggle");
    portal->activate("hold");
    portal->deactivate("hold");
    EXPECT_EQ(log->first(2), (HotkeyEvents{"holdPressed", "holdReleased"}));
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(std::ranges::find(messages, "hotkey shortcut toggle was not bound by the desktop"),
              messages.end());
    // The message names just the slot that is missing, so a partial grant must not log it for the
    // hold.
    EXPECT_EQ(std::ranges::find(messages, "hotkey shortcut hold was not bound by the desktop"),
              messages.end());
}

} // namespace
} // namespace tamsel
