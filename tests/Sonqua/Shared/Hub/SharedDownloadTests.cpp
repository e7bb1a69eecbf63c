#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using sonqua::FileDownloader;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::LoopbackRequest;
using tamsel::testing::readFile;
using tamsel::testing::testRepo;

// Set in a copy of this test program: the parent's hub, and where the copy puts the file.
constexpr const char* copyHubVariable = "TAMSEL_TEST_SHARED_DOWNLOAD_HUB";
constexpr const char* copyDestinationVariable = "TAMSEL_TEST_SHARED_DOWNLOAD_DESTINATION";

const std::string fileName = "shared.bin";
constexpr std::int64_t fileBytes = 8 << 20;

class SharedDownloadTest : public tamsel::testing::HubTest {
protected:
    // Starts a copy of this test program that fetches the file into `destination`; its log goes to `log`.
    pid_t startCopy(const fs::path& destination, const fs::path& log) const {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return tamsel::testing::spawnProcess(
            {platform::executablePath().string(),
             std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
            {.environment = {std::string(copyHubVariable) + "=" + hub_.baseURL(),
                             std::string(copyDestinationVariable) + "=" + destination.string()},
             .errorLog = log,
             .descriptors = {}});
    }
    static bool waitForExit(pid_t process, int& status) {
        const bool ended =
            tamsel::testing::waitUntil([&] { return !tamsel::testing::processRunning(process); },
                                       std::chrono::seconds(60), std::chrono::milliseconds(10));
        return ended && ::waitpid(process, &status, 0) == process;
    }
    // What a copy said of its download.
    static std::string outcomeIn(const fs::path& log) {
        const std::string text = fs::exists(log) ? readFile(log) : "";
        for (const char* outcome : {"outcome: downloaded", "outcome: alreadyPresent"}) {
            if (text.find(outcome) != std::string::npos) {
                return outcome;
            }
        }
        return "no outcome: " + text;
    }

    // Whether `process` has `file` open: a waiter for the lock keeps its lock file open.
    static bool holdsOpen(pid_t process, const fs::path& file) {
        std::error_code error;
        for (fs::directory_iterator entry(fs::path("/proc") / std::to_string(process) / "fd", error), end;
             !error && entry != end; entry.increment(error)) {
            std::error_code unreadable;
            if (fs::read_symlink(entry->path(), unreadable) == file) {
                return true;
            }
        }
        return false;
    }

    // The body bytes the hub was asked for: the whole file, or what follows a range's start.
    std::int64_t requestedBytes() const {
        std::int64_t bytes = 0;
        for (const LoopbackRequest& request :
             hub_.requestsFor(LoopbackHubServer::resolvePath(testRepo, fileName))) {
            const auto range = request.header("Range");
            bytes += fileBytes - (range ? std::stoll(range->substr(range->find('=') + 1)) : 0);
        }
        return bytes;
    }
};

// Two copies of the app on one home (a second login) fetch the same file into the same cache: the second
// waits for the first's transfer instead of resuming, appending to or moving its partial file, then takes
// the file the first put in place, so that the file crosses the wire once and both end with it whole.
TEST_F(SharedDownloadTest, TwoProcessesFetchingTheSameFileShareOneTransfer) {
    if (const auto hub = platform::Environment::get(copyHubVariable)) {
        // In a copy: the parent's hub and folder, the real clock, the log on standard error.
        environment_.set("REGISTRY_URL", *hub);
        sonqua::AppLogger::setMirrorsToConsole(true);
        const fs::path destination(*platform::Environment::get(copyDestinationVariable));
        const auto outcome = FileDownloader::ensure({fileName, fileBytes}, testRepo, destination, "main",
                                                    std::nullopt, unwatchedConfig(), std::nullopt, {});
        std::fprintf(stderr, "outcome: %s\n",
                     outcome == FileDownloader::Outcome::downloaded ? "downloaded" : "alreadyPresent");
        EXPECT_TRUE(readFile(destination) == LoopbackHubServer::generatedBytes(0, fileBytes));
        return;
    }
    hub_.addGeneratedFile(testRepo, fileName, fileBytes);
    // The first transfer holds after a megabyte, until the second copy has started.
    hub_.enqueue(
        LoopbackHubServer::resolvePath(testRepo, fileName),
        [](const LoopbackRequest&, LoopbackHubServer::Response& response) { response.stallAfter = 1 << 20; });
    const fs::path destination = modelsRoot() / "repo" / fileName;
    const fs::path firstLog = modelsRoot() / "first.log";
    const fs::path secondLog = modelsRoot() / "second.log";

    const pid_t first = startCopy(destination, firstLog);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(hub_.waitForStalls(1, std::chrono::seconds(60)));
    const pid_t second = startCopy(destination, secondLog);
    ASSERT_GT(second, 0);
    // The second waits, or (as two writers of one partial file do) goes ahead on its own.
    tamsel::testing::waitUntil(
        [&] {
            return holdsOpen(second, destination.string() + ".lock") ||
                   !tamsel::testing::processRunning(second);
        },
        std::chrono::seconds(60), std::chrono::milliseconds(10));
    const bool secondWaited = tamsel::testing::processRunning(second);
    hub_.releaseStalls();
    int firstStatus = -1;
    int secondStatus = -1;
    ASSERT_TRUE(waitForExit(first, firstStatus));
    ASSERT_TRUE(waitForExit(second, secondStatus));

    EXPECT_TRUE(secondWaited);
    EXPECT_EQ(firstStatus, 0) << readFile(firstLog);
    EXPECT_EQ(secondStatus, 0) << readFile(secondLog);
    EXPECT_EQ(outcomeIn(firstLog), "outcome: downloaded");
    EXPECT_EQ(outcomeIn(secondLog), "outcome: alreadyPresent");
    EXPECT_TRUE(readFile(destination) == LoopbackHubServer::generatedBytes(0, fileBytes));
    EXPECT_EQ(requestedBytes(), fileBytes);
    EXPECT_EQ(tamsel::testing::filesBelow(destination.parent_path()), std::vector<std::string>{fileName});
}

} // namespace
