// How dictation starts on the real desktops, headless: KDE's own portal binding the app's shortcuts and
// firing them by name, and the command where the desktop gives apps no shortcut.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QKeyCombination>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/Portal/KdeShortcutDaemon.h"
#include "Platform/Desktop/Portal/PortalAccessibilityTrust.h"
#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalInterfaceWatch.h"
#include "Platform/Desktop/Portal/PortalKeyTap.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Desktop/X11/HotkeyEventLog.h"
#include "tests/Support/KwinFakeInput.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {
namespace {

using Compositor = PrivateDesktop::Session;

class DesktopShortcutsTest : public ::testing::Test {
protected:
    void startDesktop(Compositor compositor) {
        TAMSEL_START_OR_SKIP(desktop_, PrivateDesktop, {.session = compositor});
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(desktop_->busAddress()), busName));
        ASSERT_TRUE(connection_->isConnected());
        client_ = std::make_shared<platform::PortalClient>(*connection_, std::chrono::seconds(60));
    }

    // KWin, and keys pressed into it as a keyboard presses them.
    void startKwinWithKeyboard() {
        startDesktop(Compositor::kwin);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        std::string whyNot;
        keyboard_ = KwinFakeInput::connect(*desktop_, whyNot);
        ASSERT_TRUE(keyboard_) << whyNot;
    }

    void TearDown() override {
        keyboard_.reset();
        client_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(busName);
        desktop_.reset();
    }

    // The app's tap, as a launch of the home whose defaults these are makes it, noting what it reports.
    std::unique_ptr<platform::PortalKeyTap> launchTap(platform::UserDefaults& defaults, bool& started) {
        auto tap = std::make_unique<platform::PortalKeyTap>(
            client_, [&defaults] { return Shortcuts::bindings(defaults); }, defaults);
        started = tap->start(
            [](platform::KeyEventType, const platform::KeyEvent&) {
                ADD_FAILURE() << "a key event from the shortcut portal";
                return platform::KeyDisposition::pass;
            },
            [this](const std::string& id, bool pressed) {
                std::lock_guard lock(reportedMutex_);
                reported_.push_back({id, pressed});
            });
        return tap;
    }
    std::unique_ptr<platform::PortalKeyTap> launchTap() {
        bool started = false;
        auto tap = launchTap(defaults_, started);
        EXPECT_TRUE(started) << desktop_->logs();
        return tap;
    }

    // A shortcut the desktop fired.
    struct Reported {
        std::string id;
        bool pressed;
        bool operator==(const Reported&) const = default;
    };
    // What the tap reported once it has reported `count` events, or after a generous wait.
    std::vector<Reported> reportedOnce(std::size_t count) {
        const auto enough = [&] {
            std::lock_guard lock(reportedMutex_);
            return reported_.size() >= count;
        };
        processEventsUntil(enough, std::chrono::seconds(30));
        std::lock_guard lock(reportedMutex_);
        return std::exchange(reported_, {});
    }

    static inline const QString busName = QStringLiteral("desktop-shortcuts");
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    TemporaryDirectory directory_;
    platform::UserDefaults defaults_{directory_.path() / "defaults.json"};
    std::unique_ptr<PrivateDesktop> desktop_;
    std::unique_ptr<KwinFakeInput> keyboard_;
    std::unique_ptr<QDBusConnection> connection_;
    std::shared_ptr<platform::PortalClient> client_;
    std::mutex reportedMutex_;
    std::vector<Reported> reported_;
};

// KDE's portal binds only what the session was created with, and keeps a binding for the session's token:
// the next launch, with the same token, finds its shortcuts bound again.
TEST_F(DesktopShortcutsTest, KdesPortalBindsBothShortcutsAtEachLaunch) {
    startDesktop(Compositor::kwin);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        platform::LogCapture capture;
        const std::unique_ptr<platform::PortalKeyTap> tap = launchTap();
        const std::map<std::string, std::string> triggers = tap->triggers();
        // Hold to talk as Ctrl+Alt+D, never a bare Ctrl that every Ctrl press would set off.
        EXPECT_EQ(triggers,
                  (std::map<std::string, std::string>{{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}}))
            << desktop_->logs();
    }
}

// Keys pressed as a keyboard presses them, through KWin's fake input: KWin's own shortcut handling takes
// the chord the portal bound, and the portal tells the app which shortcut was pressed and released.
TEST_F(DesktopShortcutsTest, KdesShortcutsFireOnTheirRealKeyPressAndRelease) {
    startKwinWithKeyboard();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::unique_ptr<platform::PortalKeyTap> tap = launchTap();

    // Hold to talk, a modifier key alone at the app, goes down and up on the chord KDE bound.
    ASSERT_TRUE(keyboard_->press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_D}));
    EXPECT_EQ(reportedOnce(1), (std::vector<Reported>{{"hold", true}})) << desktop_->logs();
    ASSERT_TRUE(keyboard_->release({KEY_LEFTCTRL, KEY_LEFTALT, KEY_D}));
    EXPECT_EQ(reportedOnce(1), (std::vector<Reported>{{"hold", false}}));

    ASSERT_TRUE(keyboard_->press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE}));
    ASSERT_TRUE(keyboard_->release({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE}));
    EXPECT_EQ(reportedOnce(2), (std::vector<Reported>{{"toggle", true}, {"toggle", false}}));
}

// The user gives the toggle other keys in KDE's settings, which set them through the shortcut daemon: KDE
// fires the shortcut by name on those keys, and the dictation toggles, though they match no chord the app
// stores.
TEST_F(DesktopShortcutsTest, KdesShortcutOnKeysTheUserChoseThereIsTheDictationsToggle) {
    startKwinWithKeyboard();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto tap = std::make_shared<platform::PortalKeyTap>(
        client_, [this] { return Shortcuts::bindings(defaults_); }, defaults_);
    Hotkey hotkey(tap, std::make_shared<platform::PortalAccessibilityTrust>(), defaults_);
    hotkey.install();
    HotkeyEventLog log(hotkey);

    // The daemon knows the app by the portal session's token.
    const std::optional<std::string> component = defaults_.string(platform::PortalKeyTap::sessionTokenKey);
    ASSERT_TRUE(component);
    QDBusMessage rebind = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setForeignShortcut"));
    rebind.setArguments(
        {QStringList{QString::fromStdString(*component), QStringLiteral("toggle"), QString(), QString()},
         QVariant::fromValue(QList<int>{QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_K).toCombined()})});
    const QDBusMessage reply = connection_->call(rebind, QDBus::Block, 30000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    EXPECT_EQ(platform::KdeShortcutDaemon(*connection_)
                  .keys(QString::fromStdString(*component), QStringLiteral("toggle")),
              "Ctrl+Alt+K");
    ASSERT_TRUE(keyboard_->press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_K}));
    ASSERT_TRUE(keyboard_->release({KEY_LEFTCTRL, KEY_LEFTALT, KEY_K}));
    processEventsUntil([&log] { return !log.all().empty(); }, std::chrono::seconds(30));
    EXPECT_EQ(log.all(), (std::vector<std::string>{"toggled(duringHold: false)"})) << desktop_->logs();
}

// A second home of the app in the same session (its settings reset, or another build) is a second
// component to KDE, whose shortcut daemon keeps the keys for the first: the second home's shortcuts hold no
// key, though KDE's portal answers with the ones asked for, and the tap says that none is bound.
TEST_F(DesktopShortcutsTest, KdesSecondHomeOfTheAppIsToldThatNoKeyIsBound) {
    startDesktop(Compositor::kwin);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::unique_ptr<platform::PortalKeyTap> first = launchTap();
    ASSERT_EQ(first->triggers().size(), 2u) << desktop_->logs();

    TemporaryDirectory secondHome;
    platform::UserDefaults secondDefaults{secondHome.path() / "defaults.json"};
    platform::LogCapture capture;
    bool started = true;
    const std::unique_ptr<platform::PortalKeyTap> second = launchTap(secondDefaults, started);
    EXPECT_FALSE(started);
    EXPECT_EQ(second->triggers(), (std::map<std::string, std::string>{}));
    const std::vector<std::string> messages = capture.messages();
    for (const char* slot : {"hold", "toggle"}) {
        EXPECT_NE(std::ranges::find(messages,
                                    std::string("hotkey shortcut ") + slot + " was not bound by the desktop"),
                  messages.end())
            << slot;
    }
    EXPECT_EQ(std::ranges::count_if(messages,
                                    [](const std::string& message) {
                                        return message.find("bound by the desktop to") != std::string::npos;
                                    }),
              0);
}

// A KDE portal that answers only after the app first asked, as in a session's first minute: it is asked
// again until it answers, and then binds the app's shortcuts.
TEST_F(DesktopShortcutsTest, KdesPortalThatAnswersLateIsFoundAndBindsTheShortcuts) {
    startDesktop(Compositor::kwin);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    platform::PortalInterfaceWatch watch(*connection_,
                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                         platform::ContinuousClock::shared(), std::chrono::milliseconds(500));
    desktop_->holdPortal(true);
    EXPECT_EQ(watch.ask(), platform::PortalInterfaceWatch::Answer::silent);
    std::stop_source stop;
    std::future<bool> found = std::async(std::launch::async, [&] { return watch.wait(stop.get_token()); });
    EXPECT_EQ(found.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
    desktop_->holdPortal(false);
    const bool answered = found.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    stop.request_stop();
    ASSERT_TRUE(answered) << desktop_->logs();
    EXPECT_TRUE(found.get());
    const std::unique_ptr<platform::PortalKeyTap> tap = launchTap();
    EXPECT_EQ(tap->triggers(),
              (std::map<std::string, std::string>{{"hold", "Ctrl+Alt+D"}, {"toggle", "Ctrl+Alt+Space"}}))
        << desktop_->logs();
}

} // namespace
} // namespace tamsel::testing
