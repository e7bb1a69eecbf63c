// `tamsel dictation`'s two ends on a private bus: the app's endpoint, and the sender the command line
// uses, each on a connection of its own as in two processes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/DictationCommandEndpoint.h"
#include "Platform/Input/DictationCommandSender.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"

namespace platform {
namespace {

using Delivery = DictationCommandSender::Delivery;
using namespace std::chrono_literals;

// Both ends have to agree on this bus name: the endpoint claims it and the sender looks for its
// owner.
constexpr const char* appName = "com.tamselvoice.app.dev";

class DictationCommandTest : public ::testing::Test {
protected:
    void SetUp() override { TAMSEL_START_OR_SKIP(bus_, tamsel::testing::PrivateBus); }

    void TearDown() override {
        // Qt keeps a named connection open until it is disconnected by name, even when no
        // QDBusConnection object is left. Numbering restarts with each fixture, so without this a
        // later test in the same process would ask for "dictation-command-0" and get the
        // connection to the earlier bus.
        for (const QString& name : connections_) {
            QDBusConnection::disconnectFromBus(name);
        }
    }

    // A connection of its own, as another process has.
    QDBusConnection connection() {
        // The count so far makes the name unique within a test: the first connection ends in 0,
        // the next in 1.
        const QString name = QStringLiteral("dictation-command-%1").arg(connections_.size());
        connections_.push_back(name);
        return QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), name);
    }

    // Sends as the command line does, serving this thread's events (the endpoint's) meanwhile.
    DictationCommandSender::Result send(DictationCommand command) {
        // The sender blocks until it has its answer, and the endpoint answers from this thread's
        // events, so the sender needs a thread of its own. Waiting for the future without
        // processing events would leave the command unanswered. The captured reference to the
        // command stays valid, as this function returns only after the future is ready.
        std::future<DictationCommandSender::Result> result = std::async(std::launch::async, [&] {
            return DictationCommandSender::send(command, appName, bus_->address());
        });
        while (result.wait_for(10ms) != std::future_status::ready) {
            QCoreApplication::processEvents();
        }
        return result.get();
    }

    // QCoreApplication keeps a reference to argc, so the variable is declared first and thereby
    // outlives the application.
    int argc_ = 0;
    QCoreApplication application_{argc_, nullptr};
    std::unique_ptr<tamsel::testing::PrivateBus> bus_;
    std::vector<QString> connections_;
};

TEST_F(DictationCommandTest, EachCommandIsTakenAndHandedOverInOrder) {
    std::vector<DictationCommand> received;
    LogCapture capture;
    // The capture above has to exist already, because the message looked for below is logged while
    // the endpoint is set up.
    DictationCommandEndpoint endpoint(
        appName, [&](DictationCommand command) { received.push_back(command); }, connection());
    ASSERT_EQ(endpoint.state(), DictationCommandEndpoint::State::serving);
    for (const DictationCommand command : DictationCommand::allCases) {
        const DictationCommandSender::Result result = send(command);
        EXPECT_EQ(result.delivery, Delivery::taken) << result.detail;
    }
    // Each send has finished before the next begins, so the order received is the order of
    // allCases: toggle, start, stop.
    EXPECT_EQ(received, (std::vector<DictationCommand>{DictationCommand::toggle, DictationCommand::start,
                                                       DictationCommand::stop}));
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(std::ranges::find(messages,
                                std::string("dictation commands served on the session bus as ") + appName),
              messages.end());
}

TEST_F(DictationCommandTest, WithoutTheAppTheCommandSaysSoAtOnce) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(send(DictationCommand::toggle).delivery, Delivery::notRunning);
    // No waiting for an answer that cannot come.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(DictationCommandSender::answerTimeoutMilliseconds));
    {
        // The block ends the endpoint but not its connection, which stays open until TearDown. The
        // notRunning after it therefore shows that the endpoint gives up the name itself and
        // doesn't rely on the connection closing.
        DictationCommandEndpoint endpoint(
            appName, [](DictationCommand) {}, connection());
        EXPECT_EQ(send(DictationCommand::start).delivery, Delivery::taken);
    }
    // An app that quit leaves no name behind.
    EXPECT_EQ(send(DictationCommand::stop).delivery, Delivery::notRunning);
    // This calls the sender directly: with no bus to reach, there is no endpoint whose events
    // would need serving meanwhile.
    EXPECT_EQ(
        DictationCommandSender::send(DictationCommand::stop, appName, "unix:path=/nonexistent/bus").delivery,
        Delivery::noBus);
}

TEST_F(DictationCommandTest, ASecondAppServesNothingAndTheFirstKeepsTheCommands) {
    int first = 0;
    int second = 0;
    DictationCommandEndpoint serving(
        appName, [&](DictationCommand) { ++first; }, connection());
    // Starting the capture between the two endpoints keeps the first one's messages out of it.
    LogCapture capture;
    DictationCommandEndpoint later(
        appName, [&](DictationCommand) { ++second; }, connection());
    EXPECT_EQ(later.state(), DictationCommandEndpoint::State::nameTaken);
    const std::vector<std::string> messages = capture.messages();
    EXPECT_NE(
        std::ranges::find(messages, std::string("dictation commands go to another program, which holds ") +
                                        appName + " on the session bus"),
        messages.end());
    // One command has to raise exactly one counter, which rules out both a second delivery and a
    // delivery to the later endpoint.
    EXPECT_EQ(send(DictationCommand::toggle).delivery, Delivery::taken);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(DictationCommandTest, ANameHeldByAnotherProgramIsNotTakenForTheApp) {
    // The stranger owns the name but offers no object behind it. The sender must tell this apart
    // from a missing app, so the result is notTheApp and not notRunning, with a detail to show.
    QDBusConnection stranger = connection();
    ASSERT_TRUE(stranger.registerService(QString::fromLatin1(appName)));
    const DictationCommandSender::Result result = send(DictationCommand::toggle);
    EXPECT_EQ(result.delivery, Delivery::notTheApp);
    EXPECT_FALSE(result.detail.empty());
}

} // namespace
} // namespace platform
