/*
 * Tests a lock on a file that one holder has at a time. Acquiring blocks while another holds it,
 * calls back when the wait begins, and throws CancellationError if the stop token fires.
 * Destroying the lock releases it.
 */
#include "Platform/Foundation/ExclusiveFileLock.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

namespace platform {
namespace {

// A second holder waits, saying so once, until the first lets go; the lock file goes with the last holder.
TEST(ExclusiveFileLockTests, ASecondHolderWaitsUntilTheFirstLetsGo) {
    tamsel::testing::TemporaryDirectory directory;
    const auto lockFile = directory.path() / "file.lock";
    // The optional lets the test release the lock at a chosen moment with reset. The empty stop
    // token means that this acquire cannot be cancelled.
    std::optional<ExclusiveFileLock> first = ExclusiveFileLock::acquire(lockFile, {});
    EXPECT_TRUE(std::filesystem::exists(lockFile));

    std::atomic<int> waits = 0;
    std::atomic<bool> held = false;
    auto second = std::async(std::launch::async, [&] {
        const ExclusiveFileLock lock = ExclusiveFileLock::acquire(lockFile, {}, [&] { ++waits; });
        held = true;
    });
    // Once the callback has fired, the other thread is known to have met the lock, so held being
    // false is not just a slow start.
    ASSERT_TRUE(tamsel::testing::waitUntil([&] { return waits == 1; }));
    EXPECT_FALSE(held);
    first.reset();
    // The second lock is destroyed before its lambda returns, so after get the file must be gone.
    second.get();
    EXPECT_TRUE(held);
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(ExclusiveFileLockTests, AWaitEndsWithACancellationWhenItsStopIsRequested) {
    tamsel::testing::TemporaryDirectory directory;
    const auto lockFile = directory.path() / "file.lock";
    const ExclusiveFileLock first = ExclusiveFileLock::acquire(lockFile, {});
    std::stop_source stop;
    std::atomic<bool> waiting = false;
    auto second = std::async(std::launch::async, [&] {
        return ExclusiveFileLock::acquire(lockFile, stop.get_token(), [&] { waiting = true; });
    });
    ASSERT_TRUE(tamsel::testing::waitUntil([&] { return waiting.load(); }));
    stop.request_stop();
    // The exception thrown on the other thread is kept in the future and rethrown by get.
    EXPECT_THROW(second.get(), CancellationError);
    // The first holder still has the lock, so a cancelled waiter must not remove the file.
    EXPECT_TRUE(std::filesystem::exists(lockFile));
}

} // namespace
} // namespace platform
