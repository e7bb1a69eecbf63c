// A portal interface asked again where it was not there at first: a portal that comes up late is found,
// one without the interface is asked again only once another program holds the portal's name.
#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <sys/wait.h>

#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalInterfaceWatch.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Desktop/Portal/FakePortal.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"

namespace platform {
namespace {

using Answer = PortalInterfaceWatch::Answer;
using namespace std::chrono_literals;

constexpr Clock::Duration pause = 5s;

class PortalInterfaceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus_, tamsel::testing::PrivateBus);
        watch_ = std::make_unique<PortalInterfaceWatch>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), connectionName),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), clock_, pause);
    }

    void TearDown() override {
        watch_.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    std::future<bool> waitInTheBackground() {
        return std::async(std::launch::async, [this] { return watch_->wait(stop_.get_token()); });
    }

    // One pause of the wait: it has asked and sleeps, then its time is up.
    void onePause() {
        ASSERT_TRUE(clock_->waitForSleepers(1));
        clock_->advance(pause);
    }

    static inline const QString connectionName = QStringLiteral("portal-interface-watch");
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::unique_ptr<PortalInterfaceWatch> watch_;
    std::stop_source stop_;
};

TEST_F(PortalInterfaceWatchTest, APortalThatComesUpAfterTheFirstQuestionIsFoundAtTheNext) {
    EXPECT_EQ(watch_->ask(), Answer::silent);
    std::future<bool> found = waitInTheBackground();
    onePause();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    const std::unique_ptr<tamsel::testing::FakePortal> portal =
        tamsel::testing::FakePortal::start(bus_->address(), {});
    ASSERT_NE(portal, nullptr);
    clock_->advance(pause);
    ASSERT_EQ(found.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(found.get());
    EXPECT_EQ(watch_->ask(), Answer::has);
}

TEST_F(PortalInterfaceWatchTest, APortalWithoutShortcutsIsAskedAgainOnlyOnceAnotherHoldsItsName) {
    auto portal = tamsel::testing::FakePortal::start(bus_->address(), {.globalShortcuts = false});
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(watch_->ask(), Answer::lacks);
    std::future<bool> found = waitInTheBackground();
    for (int pauses = 0; pauses < 3; ++pauses) {
        onePause();
    }
    ASSERT_TRUE(clock_->waitForSleepers(1));
    EXPECT_EQ(found.wait_for(0s), std::future_status::timeout);

    // The portal started again, now with shortcuts for apps.
    portal.reset();
    portal = tamsel::testing::FakePortal::start(bus_->address(), {});
    ASSERT_NE(portal, nullptr);
    clock_->advance(pause);
    ASSERT_EQ(found.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(found.get());
}

// A portal that holds its name but answers nothing, as one waiting for its back end at a session's start:
// silent, and a question asked briefly gives up at its own time rather than the whole patience.
TEST_F(PortalInterfaceWatchTest, APortalThatHoldsItsNameButAnswersNothingIsSilentToABriefQuestionInItsTime) {
    const char* const holdsTheName = R"py(
import sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.portal.Desktop", 4)), GLib.VariantType("(u)"), 0, 5000, None)
print("owned", flush=True)
sys.stdin.read()
)py";
    // The system Python, with GLib's bindings, as the tests' other windows and stand-ins use.
    tamsel::testing::PipedProcess portal({"/usr/bin/python3", "-c", holdsTheName, bus_->address()});
    ASSERT_EQ(portal.line(30s), "owned");
    // Stopped, it reads nothing of what it is asked; until it is, its bus thread would answer that it has
    // no such object.
    ASSERT_EQ(::kill(portal.processID(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(portal.processID(), &status, WUNTRACED), portal.processID());
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(watch_->ask(500ms), Answer::silent);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, PortalClient::callPatience / 2);
    ::kill(portal.processID(), SIGCONT);
}

TEST_F(PortalInterfaceWatchTest, AStoppedWaitEndsWithoutThePortal) {
    std::future<bool> found = waitInTheBackground();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    stop_.request_stop();
    ASSERT_EQ(found.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(found.get());
}

} // namespace
} // namespace platform
