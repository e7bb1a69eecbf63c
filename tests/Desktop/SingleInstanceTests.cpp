#include "Platform/Desktop/SingleInstance.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/Foundation/InstanceSocket.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {
namespace {

// Sends `message` on the socket as any local program could.
void sendRaw(const std::filesystem::path& socket, const std::string& message) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::write(descriptor, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    ::close(descriptor);
}

using Answer = platform::InstanceSocket::Answer;

// A reopen request as a later launch sends it, answered or not within `patience`.
Answer askToReopen(const std::filesystem::path& socket,
                   std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    return platform::InstanceSocket::ask(socket, platform::InstanceSocket::reopenMessage,
                                         platform::InstanceSocket::reopenedReply,
                                         std::chrono::steady_clock::now() + patience);
}

// The process's state letter in /proc ('T' while stopped).
char processState(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // Runs `request` beside the event loop this thread runs, as another program would.
    template <typename Request> auto beside(Request request) {
        auto answer = std::async(std::launch::async, request);
        EXPECT_TRUE(processEventsUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(60)));
        return answer.get();
    }

    int argc = 0;
    QCoreApplication application{argc, nullptr};
    TemporaryDirectory directory;
    std::filesystem::path socket = directory.path() / "com.tamselvoice.app.instance";
};

using Handover = platform::SingleInstance::Handover;

TEST_F(SingleInstanceTest, ASecondCopysRequestReachesTheFirstAndNothingElseDoes) {
    int reopens = 0;
    platform::SingleInstance first(socket, Handover::reopen);
    ASSERT_TRUE(first.claimed());
    ASSERT_TRUE(first.listening());
    first.serve([&] { ++reopens; });
    EXPECT_TRUE(platform::InstanceSocket::listens(socket));
    EXPECT_TRUE(processEventsUntil([] { return true; }, std::chrono::seconds(3)));
    EXPECT_EQ(reopens, 0);

    EXPECT_EQ(beside([&] { return askToReopen(socket); }), Answer::answered);
    EXPECT_EQ(reopens, 1);

    sendRaw(socket, "quit\n");
    sendRaw(socket, "reopen\nreopen\n");
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(reopens, 1);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedAndTheSocketGoesWithTheCopy) {
    {
        platform::SingleInstance ended(socket, Handover::reopen);
        ASSERT_TRUE(ended.listening());
    }
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(std::filesystem::exists(platform::InstanceSocket::holderFile(socket)));
    EXPECT_EQ(askToReopen(socket), Answer::absent);

    // What a copy that crashed leaves: a socket file nobody listens on.
    {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(descriptor);
    }
    ASSERT_TRUE(std::filesystem::exists(socket));
    EXPECT_FALSE(platform::InstanceSocket::listens(socket));
    EXPECT_EQ(askToReopen(socket), Answer::absent);
    int reopens = 0;
    platform::SingleInstance next(socket, Handover::reopen);
    ASSERT_TRUE(next.claimed());
    ASSERT_TRUE(next.listening());
    next.serve([&] { ++reopens; });
    EXPECT_EQ(beside([&] { return askToReopen(socket); }), Answer::answered);
    EXPECT_EQ(reopens, 1);
}

TEST_F(SingleInstanceTest, TheSocketLivesInTheRuntimeFolderAndWithoutOneThereIsNoCheck) {
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", directory.path().string());
    EXPECT_EQ(platform::InstanceSocket::path("com.tamselvoice.app"),
              directory.path() / "com.tamselvoice.app.instance");
    environment.unset("XDG_RUNTIME_DIR");
    EXPECT_TRUE(platform::InstanceSocket::path("com.tamselvoice.app").empty());
    platform::SingleInstance unchecked({}, Handover::reopen);
    EXPECT_TRUE(unchecked.claimed());
    EXPECT_FALSE(unchecked.listening());
}

// The claim comes before the app has its Qt application and event loop: a copy started meanwhile finds
// it claimed, and its request waits until the first copy serves requests and answers it.
TEST_F(SingleInstanceTest, ACopyStartedBeforeTheFirstServesFindsItClaimedAndItsRequestWaits) {
    platform::SingleInstance first(socket, Handover::reopen);
    ASSERT_TRUE(first.claimed());
    {
        const platform::SingleInstance autostarted(socket, Handover::nothing);
        EXPECT_FALSE(autostarted.claimed());
        EXPECT_TRUE(autostarted.handedOver());
    }
    int reopens = 0;
    auto clicked = std::async(std::launch::async, [&] {
        const platform::SingleInstance copy(socket, Handover::reopen);
        return std::make_pair(copy.claimed() || copy.listening(), copy.handedOver());
    });
    // Not yet served: the click waits.
    EXPECT_EQ(clicked.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    first.serve([&] { ++reopens; });
    EXPECT_TRUE(processEventsUntil(
        [&] { return clicked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    EXPECT_EQ(clicked.get(), std::make_pair(false, true));
    EXPECT_EQ(reopens, 1);
    // The copies that ended took nothing with them.
    EXPECT_TRUE(platform::InstanceSocket::listens(socket));
}

// A copy that holds the claim and is stopped (or hangs) queues every connection and reads none: each
// launch gives up within its patience, names that copy, and never blocks; once it goes on it answers.
TEST_F(SingleInstanceTest, LaunchesBesideAStoppedCopyGiveUpInTimeAndNameIt) {
    tamsel::testing::PipedProcess holder({INSTANCE_HOLDER, socket.string()});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.line(std::chrono::seconds(60)), "holding");
    ASSERT_EQ(::kill(holder.processID(), SIGSTOP), 0);
    ASSERT_TRUE(processEventsUntil([&] { return processState(holder.processID()) == 'T'; }));

    // More launches than a listener's queue held before: none waits past its patience.
    constexpr auto patience = std::chrono::milliseconds(200);
    for (int launch = 1; launch <= 8; ++launch) {
        SCOPED_TRACE(launch);
        const auto started = std::chrono::steady_clock::now();
        const platform::SingleInstance copy(socket, Handover::reopen, patience);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_FALSE(copy.claimed());
        EXPECT_FALSE(copy.handedOver());
        EXPECT_EQ(copy.silentHolder(), std::optional<std::int64_t>(holder.processID()));
    }
    EXPECT_TRUE(platform::InstanceSocket::listens(socket));

    ASSERT_EQ(::kill(holder.processID(), SIGCONT), 0);
    const platform::SingleInstance copy(socket, Handover::reopen);
    EXPECT_TRUE(copy.handedOver());
    EXPECT_EQ(holder.line(std::chrono::seconds(60)), "reopen");
}

} // namespace
} // namespace tamsel::testing
