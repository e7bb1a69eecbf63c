/*
 * Checks that a post runs the observers of its name in the order they were added, and that
 * resetting an observation ends it. The reset may come from inside the observer or from another
 * thread; in the second case it waits for the call under way.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NotificationCenter.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(NotificationCenterTests, APostCallsTheObserversOfItsNameInTheirOrder) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto first = center.addObserver("changed", [&] { calls.push_back("first"); });
    auto other = center.addObserver("other", [&] { calls.push_back("other"); });
    auto second = center.addObserver("changed", [&] { calls.push_back("second"); });
    center.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    calls.clear();
    first.reset();
    center.post("changed");
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST(NotificationCenterTests, AnObserverMayEndItsOwnObservation) {
    NotificationCenter center;
    int calls = 0;
    // Declared before the observer is added, because the lambda captures it by reference and
    // resets it while post is still running that lambda.
    NotificationCenter::Observation observation;
    observation = center.addObserver("changed", [&] {
        ++calls;
        observation.reset();
    });
    center.post("changed");
    center.post("changed");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTests, EndingAnObservationWaitsForItsRunningObserver) {
    NotificationCenter center;
    std::promise<void> entered;
    std::atomic<bool> leave = false;
    std::atomic<bool> finished = false;
    auto observation = center.addObserver("changed", [&] {
        entered.set_value();
        while (!leave) {
            std::this_thread::yield();
        }
        finished = true;
    });
    std::thread poster([&] { center.post("changed"); });
    entered.get_future().wait();
    std::thread ender([&] { observation.reset(); });
    // Gives ender time to enter reset while the observer still spins on leave. A reset that did
    // not wait would then most likely let ender end before finished is set.
    std::this_thread::sleep_for(20ms);
    leave = true;
    ender.join();
    EXPECT_TRUE(finished);
    poster.join();
}

} // namespace
} // namespace platform
