// The speech retry over the desktop's real interfaces: GIO's network monitor (a fake of it) and a logind
// stand-in on a private bus in the system bus's place. The session watcher is handed a connection to it,
// since libdbus reads DBUS_SYSTEM_BUS_ADDRESS once per process.
#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/GLib/GioPathMonitor.h"
#include "Platform/Desktop/LogindSessionWatcher.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"
#include "tests/Support/FakeNetworkMonitor.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/TamselVoice/App/FakeSystemServices.h"
#include "tests/TamselVoice/State/SpeechRetry/ScriptedReadinessEngine.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

using Readiness = SpeechReadiness;

class SpeechRetrySystemBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureOffscreenApplication();
        TAMSEL_START_OR_SKIP(bus_, tamsel::testing::PrivateBus);
        services_ = FakeSystemServices::start(bus_->address());
        ASSERT_NE(services_, nullptr);
        system_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "speech-retry-system"));
        ASSERT_TRUE(system_->isConnected());
    }

    void TearDown() override {
        watch_.reset();
        sessionWatcher_.reset();
        system_.reset();
        QDBusConnection::disconnectFromBus("speech-retry-system");
        services_.reset();
    }

    int attemptsStarted() {
        const int before = engine_.preparations;
        attempts_.runAll();
        return engine_.preparations - before;
    }

    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::unique_ptr<FakeSystemServices> services_;
    tamsel::testing::FakeNetworkMonitor network_{false};
    std::unique_ptr<QDBusConnection> system_;
    ScriptedReadinessEngine engine_;
    platform::NotificationCenter workspace_;
    platform::MainQueue queue_;
    platform::ManualExecutor attempts_;
    std::unique_ptr<platform::LogindSessionWatcher> sessionWatcher_;
    std::unique_ptr<SpeechRetryWatch> watch_;
};

TEST_F(SpeechRetrySystemBusTest, AUsableNetworkAndAWakeEachStartOnePreparation) {
    sessionWatcher_ = platform::LogindSessionWatcher::start(*system_, workspace_);
    ASSERT_NE(sessionWatcher_, nullptr);
    watch_ = std::make_unique<SpeechRetryWatch>(SpeechRetryWatch::Environment{
        SpeechRetryWatch::Subject::speechEngine(engine_),
        std::make_shared<platform::GioPathMonitor>(network_.monitor()), &workspace_, &queue_, &attempts_});
    watch_->start();
    engine_.publish(Readiness::Failed{"offline"});
    ASSERT_TRUE(runOneHandOver(queue_));
    ASSERT_TRUE(watch_->isArmed());
    // Armed: the monitor's answer was the first update, which starts nothing.
    EXPECT_TRUE(network_.watched());
    EXPECT_EQ(attemptsStarted(), 0);

    // A change that leaves the network unusable starts nothing; one that makes it usable does.
    network_.change(false);
    network_.setAvailable(true);
    EXPECT_EQ(attemptsStarted(), 1);

    // Going to sleep starts nothing; the wake after it does.
    ASSERT_TRUE(services_->prepareForSleep(true));
    ASSERT_TRUE(services_->prepareForSleep(false));
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return attempts_.pendingCount() == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(attemptsStarted(), 1);
    EXPECT_EQ(engine_.preparations, 2);

    // Ready: the watchers are gone and the same signals start nothing.
    engine_.publish(Readiness::Ready{});
    ASSERT_TRUE(runOneHandOver(queue_));
    EXPECT_FALSE(network_.watched());
    network_.change(true);
    ASSERT_TRUE(services_->prepareForSleep(false));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(attemptsStarted(), 0);
}

} // namespace
} // namespace tamsel::app::testing
