// The logind sleep inhibitor against a stand-in for logind on a private bus: Inhibit answers with one
// end of a pipe, so the test sees the lock end when every copy of that end is closed.
#include "Platform/Desktop/LogindSleepInhibitor.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>

#include <gtest/gtest.h>

namespace platform {
namespace {

const QString inhibitorLogin1 = QStringLiteral("org.freedesktop.login1");
const QString inhibitorLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString inhibitorLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");

// Answers Inhibit with the write end of a new pipe and keeps the read end, which reports a hang-up
// once the caller has closed its copy.
class InhibitingLogin1 final : public QDBusVirtualObject {
public:
    ~InhibitingLogin1() override {
        if (readEnd >= 0) {
            ::close(readEnd);
        }
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != inhibitorLogin1Manager || message.member() != QStringLiteral("Inhibit")) {
            return false;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        {
            std::lock_guard lock(mutex);
            for (const QVariant& argument : message.arguments()) {
                arguments << argument.toString();
            }
            readEnd = ends[0];
        }
        const bool sent =
            connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        ::close(ends[1]);
        return sent;
    }

    // Whether every copy of the handed-out end has been closed within `waitMs`: the bus library frees
    // its own copies of a sent reply a moment later, on the thread that sent it.
    bool released(int waitMs = 0) {
        std::lock_guard lock(mutex);
        pollfd entry{readEnd, POLLIN, 0};
        return ::poll(&entry, 1, waitMs) == 1 && (entry.revents & POLLHUP) != 0;
    }

    std::mutex mutex;
    QStringList arguments;
    int readEnd = -1;
};

class LogindSleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus, tamsel::testing::PrivateBus);
        address = QString::fromStdString(bus->address());
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "inhibitor"));
        ASSERT_TRUE(clientBus->isConnected());
    }

    void TearDown() override {
        if (logindThread.isRunning()) {
            QMetaObject::invokeMethod(
                fake,
                [&] { logindBus->unregisterObject(inhibitorLogin1Path, QDBusConnection::UnregisterTree); },
                Qt::BlockingQueuedConnection);
            logindThread.quit();
            logindThread.wait();
        }
        delete fake;
        clientBus.reset();
        logindBus.reset();
        QDBusConnection::disconnectFromBus("inhibitor");
        QDBusConnection::disconnectFromBus("inhibiting-login1");
    }

    // Puts logind's stand-in on the bus, on a connection and thread of its own.
    void startLogind() {
        logindBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "inhibiting-login1"));
        ASSERT_TRUE(logindBus->isConnected());
        fake->moveToThread(&logindThread);
        logindThread.start();
        bool registered = false;
        QMetaObject::invokeMethod(
            fake,
            [&] {
                registered =
                    logindBus->registerVirtualObject(inhibitorLogin1Path, fake, QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        ASSERT_TRUE(logindBus->registerService(inhibitorLogin1));
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    QString address;
    InhibitingLogin1* fake = new InhibitingLogin1();
    QThread logindThread;
    std::unique_ptr<QDBusConnection> logindBus;
    std::unique_ptr<QDBusConnection> clientBus;
};

TEST_F(LogindSleepInhibitorTest, HoldsLogindsDescriptorUntilTheInhibitionEnds) {
    ASSERT_NO_FATAL_FAILURE(startLogind());
    LogindSleepInhibitor inhibitor(*clientBus);

    auto inhibition = inhibitor.preventIdleSleep("Recording a meeting");
    ASSERT_NE(inhibition, nullptr);
    {
        std::lock_guard lock(fake->mutex);
        EXPECT_EQ(fake->arguments,
                  (QStringList{"sleep:idle", "Tamsel Voice", "Recording a meeting", "block"}));
    }
    EXPECT_FALSE(fake->released());

    inhibition.reset();
    EXPECT_TRUE(fake->released(5000));
}

TEST_F(LogindSleepInhibitorTest, ABusWithoutLogindRefusesWithItsReason) {
    LogindSleepInhibitor inhibitor(*clientBus);
    try {
        inhibitor.preventIdleSleep("Recording a meeting");
        FAIL() << "expected a refusal";
    } catch (const SleepInhibitorError& error) {
        EXPECT_NE(std::string(error.what()).find("org.freedesktop.login1"), std::string::npos)
            << error.what();
    }
}

TEST(LogindSleepInhibitorWithoutBusTest, RefusesWhenNoBusCanBeReached) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "no-inhibitor-bus");
    LogindSleepInhibitor inhibitor(nowhere);
    EXPECT_THROW(inhibitor.preventIdleSleep("Recording a meeting"), SleepInhibitorError);
    QDBusConnection::disconnectFromBus("no-inhibitor-bus");
}

} // namespace
} // namespace platform
