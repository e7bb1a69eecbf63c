#include "Platform/Foundation/Processes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/Concurrency/Clock.h"

namespace platform {
namespace {

// Start times count on the continuous clock, so they compare with its readings.
TEST(ProcessesTests, AProcessStartedBeforeNowOnTheContinuousClockAndNoneHasNoStart) {
    const std::optional<std::chrono::nanoseconds> started = Processes::startedSinceBoot(::getpid());
    ASSERT_TRUE(started.has_value());
    EXPECT_GT(started->count(), 0);
    EXPECT_LE(*started, ContinuousClock::shared()->now().time_since_epoch());
    for (const std::int64_t none : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        EXPECT_EQ(Processes::startedSinceBoot(none), std::nullopt) << none;
    }
}

} // namespace
} // namespace platform
