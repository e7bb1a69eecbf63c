// The logind watcher against a stand-in for logind on a private bus: the real interface names, paths
// and signals, answered by a virtual object on a thread of its own.
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Platform/Desktop/LogindSessionWatcher.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakeKeyTap.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace platform {
namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString login1Session = QStringLiteral("org.freedesktop.login1.Session");
// Lies beneath login1Path, so the one SubPath registration of the fake also receives calls made to
// the session.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString dbusProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Answers GetSessionByPID with one session and that session's Active property.
class FakeLogin1 final : public QDBusVirtualObject {
public:
    // Atomic because the test's thread sets it while handleMessage reads it on the fake's thread.
    std::atomic<bool> active = false;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == login1Manager && message.member() == QStringLiteral("GetSessionByPID")) {
            // The reply must carry a D-Bus object path, not a plain string, to match the signature
            // of GetSessionByPID.
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
        }
        // Get takes an interface name and then a property name. value(1) gives an invalid variant
        // when the second is absent, which turns into an empty string and doesn't match.
        if (message.path() == sessionPath && message.interface() == dbusProperties &&
            message.member() == QStringLiteral("Get") &&
            message.arguments().value(1).toString() == QStringLiteral("Active")) {
            // Properties.Get answers with a variant, so the bool is wrapped; sent bare it would
            // have another signature.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(active.load()))));
        }
        // Leaves the call unhandled, and Qt then answers the caller with a D-Bus error.
        return false;
    }
};

// The bus, logind's stand-in on its own connection and thread, and a connection for the watcher.
class LogindSessionWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus, tamsel::testing::PrivateBus);
        const QString address = QString::fromStdString(bus->address());
        logindBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "fake-login1"));
        ASSERT_TRUE(logindBus->isConnected());
        // On a thread of its own the fake can answer even while the test's thread is blocked
        // waiting for a reply. The move is possible because the fake has no parent.
        fake->moveToThread(&logindThread);
        logindThread.start();
        bool registered = false;
        // Runs the registration on the fake's thread and waits for it, so `registered` is set
        // before it is checked. The thread must already be running, or this call would never
        // return.
        QMetaObject::invokeMethod(
            fake,
            [&] {
                registered = logindBus->registerVirtualObject(login1Path, fake, QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        // The name is claimed after the object is in place, so whoever finds the service also
        // finds its object.
        ASSERT_TRUE(logindBus->registerService(login1));
        watcherBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "watcher"));
        ASSERT_TRUE(watcherBus->isConnected());
    }

    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped early. The thread may then never have
        // started and logindBus may be null, so the unregistering is skipped.
        if (logindThread.isRunning()) {
            QMetaObject::invokeMethod(
                fake, [&] { logindBus->unregisterObject(login1Path, QDBusConnection::UnregisterTree); },
                Qt::BlockingQueuedConnection);
            logindThread.quit();
            logindThread.wait();
        }
        // Nothing else owns the fake. It is deleted only once its thread has ended, so no call can
        // still be running in it.
        delete fake;
        watcherBus.reset();
        logindBus.reset();
        // Qt keeps connections by name for the whole process. Without these two calls the next
        // test's connectToBus would get the old connection, to a bus that is gone, instead of a
        // new one.
        QDBusConnection::disconnectFromBus("watcher");
        QDBusConnection::disconnectFromBus("fake-login1");
    }

    // Sends from the connection that owns the login1 name, so a receiver that matches on the
    // sender's service accepts the signal. Signals sent one after another arrive in that order.
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        ASSERT_TRUE(logindBus->send(signal));
    }
    // PropertiesChanged carries the interface, the properties with their new values, and the names
    // of those that changed without a value being sent.
    void sessionChanged(const QVariantMap& changed, const QStringList& invalidated = {}) {
        emitSignal(sessionPath, dbusProperties, QStringLiteral("PropertiesChanged"),
                   {login1Session, changed, invalidated});
    }

    // QCoreApplication keeps a reference to argc, so argc is declared first and outlives it. The
    // bus members follow the application and are destroyed before it.
    int argc = 0;
    QCoreApplication application{argc, nullptr};
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    FakeLogin1* fake = new FakeLogin1();
    QThread logindThread;
    std::unique_ptr<QDBusConnection> logindBus;
    std::unique_ptr<QDBusConnection> watcherBus;
};

TEST_F(LogindSessionWatcherTest, AWakeAndTheSessionTurningActiveArePosted) {
    NotificationCenter center;
    int wakes = 0;
    int activations = 0;
    auto wake = center.addObserver(std::string(workspaceDidWakeNotification), [&] { ++wakes; });
    auto active =
        center.addObserver(std::string(workspaceSessionDidBecomeActiveNotification), [&] { ++activations; });
    const auto watcher = LogindSessionWatcher::start(*watcherBus, center);
    ASSERT_NE(watcher, nullptr);

    // Going to sleep is no wake; waking is.
    emitSignal(login1Path, login1Manager, QStringLiteral("PrepareForSleep"), {true});
    emitSignal(login1Path, login1Manager, QStringLiteral("PrepareForSleep"), {false});
    // The two sleep signals arrive in order, so had the first one counted as a wake, the total
    // would end at two and the final check would fail.
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return wakes == 1; }));

    sessionChanged({{QStringLiteral("Active"), true}});
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return activations == 1; }));
    // Still active is no new activation; inactive and then active again is, also when only announced.
    sessionChanged({{QStringLiteral("Active"), true}});
    sessionChanged({{QStringLiteral("Active"), false}});
    // Set before the signal below, which names Active but gives no value: the watcher has to ask
    // with Get, and must find true there. The three signals thus read true, false, true and add a
    // single activation, from one to two.
    fake->active = true;
    sessionChanged({}, {QStringLiteral("Active")});
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return activations == 2; }));
    // The wait above stops as soon as the count is reached. Handling what is still pending lets a
    // surplus notification show up in the totals.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(activations, 2);
}

TEST_F(LogindSessionWatcherTest, AWakeVerifiesTheShortcutTap) {
    tamsel::testing::TemporaryDirectory directory;
    UserDefaults defaults(directory.path() / "defaults.json");
    auto tap = std::make_shared<FakeKeyTap>();
    tamsel::Hotkey hotkey(tap, std::make_shared<FakeAccessibilityTrust>(), defaults);
    hotkey.install();
    // No center is passed here, unlike in the test above, so the wake has to reach the hotkey
    // through the default one.
    const auto watcher = LogindSessionWatcher::start(*watcherBus);
    ASSERT_NE(watcher, nullptr);

    tap->invalidate();
    emitSignal(login1Path, login1Manager, QStringLiteral("PrepareForSleep"), {false});
    ASSERT_TRUE(tamsel::testing::processEventsUntil([&] { return tap->isValid(); }));
    // One start comes from install() and one from the wake, so the wake restarts the tap exactly
    // once.
    EXPECT_EQ(tap->startCount(), 2);
}

TEST(LogindSessionWatcherWithoutBusTest, NeedsAConnectedBus) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    // Connecting to a missing socket still returns a connection object, only an unconnected one,
    // and start() must answer that with null.
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere");
    EXPECT_EQ(LogindSessionWatcher::start(nowhere), nullptr);
    QDBusConnection::disconnectFromBus("nowhere");
}

} // namespace
} // namespace platform
