// The speech retry over the desktop's real interfaces: NetworkManager and logind stand-ins on a private
// bus in the system bus's place. The watchers are handed a connection to it, since libdbus reads
// DBUS_SYSTEM_BUS_ADDRESS once per process.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Desktop/LogindSessionWatcher.h"
#include "Platform/Desktop/NetworkManagerPathMonitor.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"
#include "tests/Support/PrivateBus.h"
#include "tests/TamselVoice/State/SpeechRetry/ScriptedReadinessEngine.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;
using Readiness = SpeechEngine::Readiness;

const QString networkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString networkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString login1 = QStringLiteral("org.freedesktop.login1");

// NetworkManager's State property, read through org.freedesktop.DBus.Properties.
class FakeNetworkManager final : public QDBusVirtualObject {
public:
    std::atomic<unsigned> state = 20;
    std::atomic<int> stateReads = 0;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            message.member() == QStringLiteral("Get") && message.arguments().value(0) == networkManager &&
            message.arguments().value(1) == QStringLiteral("State")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(state.load()))));
            ++stateReads;
            return true;
        }
        return false;
    }
};

// Runs the event loop until `done` holds; false when it did not within five seconds.
bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SpeechRetrySystemBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureOffscreenApplication();
        std::string whyNot;
        bool missingProgram = false;
        bus_ = tamsel::testing::PrivateBus::start(whyNot, missingProgram);
        if (!bus_) {
            if (missingProgram) {
                GTEST_SKIP() << whyNot;
            }
            FAIL() << whyNot;
        }
        // The services, on a connection and thread of their own.
        services_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "system-services"));
        ASSERT_TRUE(services_->isConnected());
        manager_->moveToThread(&servicesThread_);
        servicesThread_.start();
        bool registered = false;
        QMetaObject::invokeMethod(
            manager_, [&] { registered = services_->registerVirtualObject(networkManagerPath, manager_); },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        ASSERT_TRUE(services_->registerService(networkManager));
        ASSERT_TRUE(services_->registerService(login1));
        system_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "speech-retry-system"));
        ASSERT_TRUE(system_->isConnected());
    }

    void TearDown() override {
        watch_.reset();
        sessionWatcher_.reset();
        if (servicesThread_.isRunning()) {
            QMetaObject::invokeMethod(
                manager_, [&] { services_->unregisterObject(networkManagerPath); },
                Qt::BlockingQueuedConnection);
            servicesThread_.quit();
            servicesThread_.wait();
        }
        delete manager_;
        system_.reset();
        services_.reset();
        QDBusConnection::disconnectFromBus("speech-retry-system");
        QDBusConnection::disconnectFromBus("system-services");
    }

    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        ASSERT_TRUE(services_->send(signal));
    }

    int attemptsStarted() {
        const int before = engine_.preparations;
        attempts_.runAll();
        return engine_.preparations - before;
    }

    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::unique_ptr<QDBusConnection> services_;
    FakeNetworkManager* manager_ = new FakeNetworkManager();
    QThread servicesThread_;
    std::unique_ptr<QDBusConnection> system_;
    ScriptedReadinessEngine engine_;
    platform::NotificationCenter workspace_;
    platform::MainQueue queue_;
    platform::ManualExecutor attempts_;
    std::unique_ptr<platform::LogindSessionWatcher> sessionWatcher_;
    std::unique_ptr<SpeechRetryWatch> watch_;
};

TEST_F(SpeechRetrySystemBusTest, AGlobalConnectionAndAWakeEachStartOnePreparation) {
    sessionWatcher_ = platform::LogindSessionWatcher::start(*system_, workspace_);
    ASSERT_NE(sessionWatcher_, nullptr);
    watch_ = std::make_unique<SpeechRetryWatch>(SpeechRetryWatch::Environment{
        &engine_, std::make_shared<platform::NetworkManagerPathMonitor>(*system_), &workspace_, &queue_,
        &attempts_});
    watch_->start();
    engine_.publish(Readiness::Failed{"offline"});
    ASSERT_TRUE(runOneHandOver(queue_));
    ASSERT_TRUE(watch_->isArmed());
    // Armed: the manager's State was read as the first update, which starts nothing.
    ASSERT_TRUE(runUntil([&] { return manager_->stateReads == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(attemptsStarted(), 0);

    // Connected locally is still not usable below 50; connected to the internet is.
    emitSignal(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {40U});
    emitSignal(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {70U});
    ASSERT_TRUE(runUntil([&] { return attempts_.pendingCount() == 1; }));
    EXPECT_EQ(attemptsStarted(), 1);

    // Going to sleep starts nothing; the wake after it does.
    emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
               QStringLiteral("PrepareForSleep"), {true});
    emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
               QStringLiteral("PrepareForSleep"), {false});
    ASSERT_TRUE(runUntil([&] { return attempts_.pendingCount() == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(attemptsStarted(), 1);
    EXPECT_EQ(engine_.preparations, 2);

    // Ready: the watchers are gone and the same signals start nothing.
    engine_.publish(Readiness::Ready{});
    ASSERT_TRUE(runOneHandOver(queue_));
    emitSignal(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {70U});
    emitSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
               QStringLiteral("PrepareForSleep"), {false});
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(attemptsStarted(), 0);
}

TEST_F(SpeechRetrySystemBusTest, WithoutNetworkManagerItsLaterStartCountsAsAChange) {
    services_->unregisterService(networkManager);
    std::vector<platform::PathStatus> updates;
    platform::NetworkManagerPathMonitor monitor(*system_);
    const auto watch = monitor.start([&](platform::PathStatus status) { updates.push_back(status); });
    ASSERT_TRUE(runUntil([&] { return updates.size() == 1; }));
    EXPECT_EQ(updates.front(), platform::PathStatus::unsatisfied);
    ASSERT_TRUE(services_->registerService(networkManager));
    emitSignal(networkManagerPath, networkManager, QStringLiteral("StateChanged"), {60U});
    ASSERT_TRUE(runUntil([&] { return updates.size() == 2; }));
    EXPECT_EQ(updates.back(), platform::PathStatus::satisfied);
}

} // namespace
} // namespace tamsel::app::testing
