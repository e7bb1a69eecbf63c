/*
 * Checks that the monitor calls its factory at the first start and not before, and that a later
 * start shares the monitor made then.
 */
#include "TamselVoice/App/FirstUsePathMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Testing/FakePathMonitor.h"

namespace tamsel::app::testing {
namespace {

using platform::PathStatus;

TEST(FirstUsePathMonitorTest, TheMonitorIsMadeOnceAtTheFirstWatchAndServesEveryWatch) {
    const auto system = std::make_shared<platform::FakePathMonitor>(PathStatus::unsatisfied);
    int made = 0;
    FirstUsePathMonitor monitor([&] {
        ++made;
        return system;
    });
    EXPECT_EQ(made, 0);

    std::vector<PathStatus> first;
    std::vector<PathStatus> second;
    std::unique_ptr<platform::PathMonitor::Watch> one =
        monitor.start([&](PathStatus status) { first.push_back(status); });
    std::unique_ptr<platform::PathMonitor::Watch> two =
        monitor.start([&](PathStatus status) { second.push_back(status); });
    EXPECT_EQ(made, 1);
    // Satisfied is the one status sent here, so the unsatisfied that leads both lists has to come
    // from starting the watches.
    system->send(PathStatus::satisfied);
    EXPECT_EQ(first, (std::vector{PathStatus::unsatisfied, PathStatus::satisfied}));
    EXPECT_EQ(second, (std::vector{PathStatus::unsatisfied, PathStatus::satisfied}));

    // Destroying a watch ends it alone: of the two live ones, the second remains.
    one.reset();
    EXPECT_EQ(system->liveCount(), 1);
}

} // namespace
} // namespace tamsel::app::testing
