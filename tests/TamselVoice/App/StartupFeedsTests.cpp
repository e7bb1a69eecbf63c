/*
 * These tests drive the startup feeds against the state of the shared fixture and check what
 * reaches it. Publications go through one helper, which writes the dictation state and its marks
 * and records what the first-run callback receives. Readiness values are applied directly, and a
 * stream feed is run to its end with its results read after the queue is drained.
 */
#include "TamselVoice/App/StartupFeeds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/App/StreamFeed.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using Publication = DictationController::Publication;

class StartupFeedsTest : public AppStateTest {
protected:
    struct Delivered {
        DictationState state;
        std::optional<std::string> text;
    };

    void publish(const Publication& publication,
                 const std::optional<std::string>& pastedText = std::nullopt) {
        StartupFeeds::applyPublication(
            state_, publication, pastedText, *clock_,
            [this](const DictationState& value, const std::optional<std::string>& text) {
                delivered_.push_back({value, text});
            });
    }

    std::vector<Delivered> delivered_;
};

TEST_F(StartupFeedsTest, AnEqualPublicationStillStampsItsSequenceWithoutNotifying) {
    const DictationState listening = DictationState::Listening{-30, false};
    publish({7, listening});
    // Observing starts after sequence 7 is in place, so that first write isn't counted. Sequence 8
    // carries an equal state: the count stays 0 while the latest mark moves from 7 to 8.
    Notices notices([&] { state_.dictation.get(); });
    publish({8, listening});
    EXPECT_EQ(notices.count(), 0);
    ASSERT_TRUE(state_.dictationMarks.latest().has_value());
    EXPECT_EQ(state_.dictationMarks.latest()->sequence, 8u);
    EXPECT_EQ(state_.dictation.get(), listening);
}

TEST_F(StartupFeedsTest, TheFirstRunGetsPastedAndCopiedTextsAndNoneForOtherStates) {
    struct Case {
        DictationState state;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {DictationState::Pasted{11, std::nullopt}, "Hello there"},
        {DictationState::Copied{11}, "Hello there"},
        {DictationState::Failed{"No speech"}, std::nullopt},
        {DictationState::Idle{}, std::nullopt},
    };
    std::uint64_t sequence = 1;
    for (const Case& item : cases) {
        // The text is passed for every case, so the empty results for Failed and Idle show that
        // the state decides whether it is handed on.
        publish({sequence++, item.state}, "Hello there");
        ASSERT_FALSE(delivered_.empty());
        // Deliveries pile up across the cases. As the four states differ, a case that delivered
        // nothing would leave the previous state at the back and fail here.
        EXPECT_EQ(delivered_.back().state, item.state) << item.state.description();
        EXPECT_EQ(delivered_.back().text, item.expected) << item.state.description();
        EXPECT_EQ(state_.dictation.get(), item.state);
    }
}

TEST_F(StartupFeedsTest, TheSameReadinessTwiceIsWrittenOnce) {
    Notices notices([&] { state_.speech.get(); });
    StartupFeeds::applyReadiness(state_, SpeechReadiness::Downloading{0.25});
    StartupFeeds::applyReadiness(state_, SpeechReadiness::Downloading{0.25});
    StartupFeeds::applyReadiness(state_, SpeechReadiness::Downloading{0.5});
    // Of 0.25, 0.25 and 0.5, the repeat adds no notice, which leaves two.
    EXPECT_EQ(notices.count(), 2);
}

TEST_F(StartupFeedsTest, AFeedHandsEveryElementOnInOrderAndEndsWithItsStream) {
    auto [stream, continuation] = platform::AsyncStream<int>::makeStream();
    auto alive = std::make_shared<int>(0);
    std::vector<std::pair<int, int>> applied;
    std::shared_ptr<platform::Task> feed = feedStream<int, int>(
        std::move(stream), queue_, alive,
        [&](int value, int doubled) { applied.emplace_back(value, doubled); },
        [](const int& value) { return value * 2; });
    // The repeated 3 must arrive twice: unlike readiness, the feed itself drops no equal elements.
    for (int value : {3, 3, 5}) {
        continuation.yield(value);
    }
    continuation.finish();
    // Waiting returns only because the stream was finished first; the queue is drained afterwards
    // so that handed-over elements are applied before the comparison.
    feed->wait();
    queue_.runUntilIdle();
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{3, 6}, {3, 6}, {5, 10}}));
}

} // namespace
} // namespace tamsel::app::testing
