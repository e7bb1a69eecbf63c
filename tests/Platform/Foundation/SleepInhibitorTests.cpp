// The process-wide sleep inhibitor: nothing until the app installs a provider, then that provider,
// also for holders of the installed handle taken before.
#include "Platform/Foundation/SleepInhibitor.h"
#include "Platform/Testing/FakeSleepInhibitor.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SleepInhibitorTest, InstalledFollowsTheProviderCallByCall) {
    const auto installed = SleepInhibitor::installed();
    EXPECT_EQ(installed->preventIdleSleep("Recording a meeting"), nullptr);

    const auto fake = FakeSleepInhibitor::make();
    SleepInhibitor::install(fake);
    auto inhibition = installed->preventIdleSleep("Recording a meeting");
    EXPECT_NE(inhibition, nullptr);
    EXPECT_EQ(fake->heldCount(), 1u);

    SleepInhibitor::install(nullptr);
    EXPECT_EQ(installed->preventIdleSleep("Recording a meeting"), nullptr);
    // An inhibition given before stays with its provider.
    EXPECT_EQ(fake->heldCount(), 1u);
    inhibition.reset();
    EXPECT_EQ(fake->heldCount(), 0u);
    EXPECT_EQ(fake->reasons(), std::vector<std::string>{"Recording a meeting"});
}

TEST(SleepInhibitorTest, TheFakeRefusesWithTheGivenReason) {
    const auto fake = FakeSleepInhibitor::make();
    fake->refuse("no logind");
    try {
        fake->preventIdleSleep("Recording a meeting");
        FAIL() << "expected a refusal";
    } catch (const SleepInhibitorError& error) {
        EXPECT_STREQ(error.what(), "no logind");
    }
    EXPECT_EQ(fake->heldCount(), 0u);
}

} // namespace
} // namespace platform
