#include "Platform/Desktop/SingleInstance.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

class SingleInstanceTest : public ::testing::Test {
protected:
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
    EXPECT_TRUE(platform::SingleInstance::isRunning(socket));
    EXPECT_TRUE(processEventsUntil([] { return true; }, std::chrono::seconds(3)));
    EXPECT_EQ(reopens, 0);

    EXPECT_TRUE(platform::SingleInstance::requestReopen(socket));
    EXPECT_TRUE(processEventsUntil([&] { return reopens == 1; }, std::chrono::seconds(3)));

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
    EXPECT_FALSE(platform::SingleInstance::requestReopen(socket));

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
    EXPECT_FALSE(platform::SingleInstance::isRunning(socket));
    int reopens = 0;
    platform::SingleInstance next(socket, Handover::reopen);
    ASSERT_TRUE(next.claimed());
    ASSERT_TRUE(next.listening());
    next.serve([&] { ++reopens; });
    EXPECT_TRUE(platform::SingleInstance::requestReopen(socket));
    EXPECT_TRUE(processEventsUntil([&] { return reopens == 1; }, std::chrono::seconds(3)));
}

TEST_F(SingleInstanceTest, TheSocketLivesInTheRuntimeFolderAndWithoutOneThereIsNoCheck) {
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", directory.path().string());
    EXPECT_EQ(platform::SingleInstance::socketPath("com.tamselvoice.app"),
              directory.path() / "com.tamselvoice.app.instance");
    environment.unset("XDG_RUNTIME_DIR");
    EXPECT_TRUE(platform::SingleInstance::socketPath("com.tamselvoice.app").empty());
    platform::SingleInstance unchecked({}, Handover::reopen);
    EXPECT_TRUE(unchecked.claimed());
    EXPECT_FALSE(unchecked.listening());
}

// The claim comes before the app has its Qt application and event loop: a copy started meanwhile finds
// it claimed and ends, and its request waits until the first copy serves requests.
TEST_F(SingleInstanceTest, ACopyStartedBeforeTheFirstServesFindsItClaimedAndItsRequestWaits) {
    platform::SingleInstance first(socket, Handover::reopen);
    ASSERT_TRUE(first.claimed());
    {
        const platform::SingleInstance autostarted(socket, Handover::nothing);
        EXPECT_FALSE(autostarted.claimed());
        const platform::SingleInstance clicked(socket, Handover::reopen);
        EXPECT_FALSE(clicked.claimed());
        EXPECT_FALSE(clicked.listening());
    }
    // The copies that ended took nothing with them.
    EXPECT_TRUE(platform::SingleInstance::isRunning(socket));

    int reopens = 0;
    first.serve([&] { ++reopens; });
    EXPECT_TRUE(processEventsUntil([&] { return reopens == 1; }, std::chrono::seconds(3)));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(reopens, 1);
}

} // namespace
} // namespace tamsel::testing
