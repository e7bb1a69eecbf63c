/*
 * Checks a value that others can follow as a stream: each stream opens with the current value and
 * then receives later changes.
 */
#include "Platform/Concurrency/FollowedValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// What the stream holds once its producer side has finished it.
std::vector<int> drained(AsyncStream<int>& stream) {
    // Blocks on a stream that is still open, so finishAll must come first.
    std::vector<int> values;
    while (const std::optional<int> value = stream.next()) {
        values.push_back(*value);
    }
    return values;
}

TEST(FollowedValueTest, AStreamStartsAtTheValueAsItStandsAndGetsEachChangeOnce) {
    FollowedValue<int> value(1);
    AsyncStream<int> early = value.follow();
    value.set(2);
    // Setting an equal value is no change and reaches no stream.
    value.set(2);
    AsyncStream<int> late = value.follow();
    value.set(3);
    value.finishAll();
    // Updates the value but not the ended streams.
    value.set(4);

    EXPECT_EQ(drained(early), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drained(late), (std::vector<int>{2, 3}));
    EXPECT_EQ(value.value(), 4);
}

TEST(FollowedValueTest, AStreamAskedForAfterTheEndHoldsOnlyTheValue) {
    FollowedValue<int> value(5);
    value.finishAll();
    AsyncStream<int> stream = value.follow();
    EXPECT_EQ(drained(stream), (std::vector<int>{5}));
}

} // namespace
} // namespace platform
