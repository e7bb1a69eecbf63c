// The network path as GIO's network monitor tells it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/GLib/GioPathMonitor.h"
#include "tests/Support/FakeNetworkMonitor.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

using tamsel::testing::FakeNetworkMonitor;

// Whether the kernel routes IPv4 traffic anywhere: an up route to 0.0.0.0/0 in its table.
bool hasIPv4DefaultRoute() {
    // A table that can't be opened yields no lines, so the answer is then false, and the test
    // relying on it skips instead of failing.
    std::ifstream table("/proc/net/route");
    std::string line;
    // The first line holds the column titles and is dropped.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, mask;
        unsigned flags = 0;
        int referenceCount = 0, use = 0, metric = 0;
        // Flags are printed in hex and the counters after them in decimal, so the base is switched
        // back at once. Destination and mask stay text, to be compared as eight digits.
        fields >> interface >> destination >> gateway >> std::hex >> flags >> std::dec >> referenceCount >>
            use >> metric >> mask;
        if (destination == "00000000" && mask == "00000000" && (flags & 0x1) != 0) {
            return true;
        }
    }
    return false;
}

TEST(GioPathMonitorTest, EachWatchHearsTheAnswerFirstThenEveryChangeUntilItIsDropped) {
    for (const bool available : {true, false}) {
        FakeNetworkMonitor network(available);
        GioPathMonitor monitor(network.monitor());
        std::vector<PathStatus> first, second;
        auto watch = monitor.start([&](PathStatus status) { first.push_back(status); });
        const PathStatus now = available ? PathStatus::satisfied : PathStatus::unsatisfied;
        // Nothing runs an event loop before this check, so start() itself has to deliver the first
        // answer.
        ASSERT_EQ(first, std::vector<PathStatus>{now}) << available;

        network.change(!available);
        auto later = monitor.start([&](PathStatus status) { second.push_back(status); });
        network.setAvailable(true);
        // Starting available, the first watch hears satisfied, unsatisfied, satisfied. Starting
        // unavailable, it hears unsatisfied, satisfied, satisfied: the last announcement changes
        // nothing and is still passed on.
        const PathStatus changed = available ? PathStatus::unsatisfied : PathStatus::satisfied;
        EXPECT_EQ(first, (std::vector<PathStatus>{now, changed, PathStatus::satisfied})) << available;
        EXPECT_EQ(second, (std::vector<PathStatus>{changed, PathStatus::satisfied})) << available;

        watch.reset();
        later.reset();
        EXPECT_FALSE(network.watched()) << available;
        // With both watches dropped, these two announcements must leave the counts at three and
        // two.
        network.change(false);
        network.setAvailable(true);
        EXPECT_EQ(first.size(), 3u) << available;
        EXPECT_EQ(second.size(), 2u) << available;
    }
}

TEST(GioPathMonitorTest, WithNoSystemBusTheMachinesDefaultRouteMakesThePathUsable) {
    if (!hasIPv4DefaultRoute()) {
        GTEST_SKIP() << "This machine has no IPv4 default route to compare GIO's answer with.";
    }
    tamsel::testing::TemporaryDirectory nowhere;
    tamsel::testing::ScopedEnvironment environment;
    // The socket path lies in a fresh directory where nothing listens, so connecting to the system
    // bus fails. Both variables are settled before the monitor is built, and unsetting the second
    // keeps an outside choice of GIO back end from deciding the result.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (nowhere.path() / "no-bus").string());
    environment.unset("GIO_USE_NETWORK_MONITOR");
    GioPathMonitor monitor;
    std::vector<PathStatus> updates;
    auto watch = monitor.start([&](PathStatus status) { updates.push_back(status); });
    EXPECT_EQ(updates, std::vector<PathStatus>{PathStatus::satisfied});
}

} // namespace
} // namespace platform
