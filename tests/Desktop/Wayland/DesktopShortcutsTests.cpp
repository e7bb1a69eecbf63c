// How dictation starts on the real desktops, headless: KDE's own portal binding the app's shortcuts, and
// the command where the desktop gives apps no shortcut.
#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalKeyTap.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaylandDesktop.h"

namespace tamsel::testing {
namespace {

using Compositor = WaylandDesktop::Compositor;

class DesktopShortcutsTest : public ::testing::Test {
protected:
    void startDesktop(Compositor compositor) {
        std::string whyNot;
        bool missingProgram = false;
        desktop_ = WaylandDesktop::start(compositor, whyNot, missingProgram);
        if (!desktop_ && missingProgram) {
            GTEST_SKIP() << whyNot;
        }
        ASSERT_TRUE(desktop_) << whyNot;
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(desktop_->busAddress()), busName));
        ASSERT_TRUE(connection_->isConnected());
        client_ = std::make_shared<platform::PortalClient>(*connection_, std::chrono::seconds(60));
    }

    void TearDown() override {
        client_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(busName);
        desktop_.reset();
    }

    // The app's tap, as a launch makes it.
    std::unique_ptr<platform::PortalKeyTap> launchTap() {
        auto tap = std::make_unique<platform::PortalKeyTap>(
            client_, [this] { return Shortcuts::bindings(defaults_); }, defaults_);
        const bool started = tap->start(
            [](platform::KeyEventType, const platform::KeyEvent&) { return platform::KeyDisposition::pass; });
        EXPECT_TRUE(started) << desktop_->logs();
        return tap;
    }

    static inline const QString busName = QStringLiteral("desktop-shortcuts");
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    TemporaryDirectory directory_;
    platform::UserDefaults defaults_{directory_.path() / "defaults.json"};
    std::unique_ptr<WaylandDesktop> desktop_;
    std::unique_ptr<QDBusConnection> connection_;
    std::shared_ptr<platform::PortalClient> client_;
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

} // namespace
} // namespace tamsel::testing
