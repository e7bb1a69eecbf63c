#include <gtest/gtest.h>

#include "Platform/Desktop/X11/KeyEventTwins.h"

namespace platform {
namespace {

constexpr auto pass = KeyDisposition::pass;
constexpr auto swallow = KeyDisposition::swallow;

TEST(KeyEventTwinsTest, AGrabbedEventTakesTheDecisionOfTheRawEventJustBeforeIt) {
    KeyEventTwins twins;
    const KeyEventTwins::Key escapeDown{true, 9, 1000};
    twins.rawDecided(escapeDown, swallow);
    EXPECT_EQ(twins.twinOfGrabbed(escapeDown), swallow);
    // Its release comes grabbed only, and is decided on its own.
    EXPECT_EQ(twins.twinOfGrabbed({false, 9, 1000}), std::nullopt);
}

TEST(KeyEventTwinsTest, OnlyTheLatestRawEventHasATwin) {
    KeyEventTwins twins;
    const KeyEventTwins::Key escapeDown{true, 9, 1000};
    // An earlier press with the same time stamp that no grab took.
    twins.rawDecided(escapeDown, pass);
    twins.rawDecided({false, 9, 1000}, pass);
    twins.rawDecided(escapeDown, swallow);
    EXPECT_EQ(twins.twinOfGrabbed(escapeDown), swallow);
    EXPECT_EQ(twins.twinOfGrabbed(escapeDown), std::nullopt);
    twins.rawDecided({true, 38, 1001}, pass);
    EXPECT_EQ(twins.twinOfGrabbed({true, 38, 1002}), std::nullopt);
}

} // namespace
} // namespace platform
