/*
 * Checks the order in which gatherIndicatorEvidence collects its parts, and that missing parts do
 * not stop it from delivering. The test moves the clock and runs the executor by hand, changing
 * state between the steps, so the gathered values show when they were read.
 */
#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Platform/Testing/ManualWallClock.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

class IndicatorEvidenceGatheringTest : public AppStateTest {
protected:
    platform::ManualWallClock wall_{platform::Date::fromMillisecondsSince1970(1'765'000'000'000)};
    std::optional<IndicatorEvidence> gathered_;
};

TEST_F(IndicatorEvidenceGatheringTest, TheMainThreadPartComesFirstAndTheRestAfterTheControllersAnswer) {
    const auto mainAt = clock_->now();
    state_.dictationMarks.record(DictationState::Listening{}, 3, mainAt - 50ms);
    PillSnapshot snapshot;
    snapshot.generation = 5;
    IndicatorMarks producerMarks;
    producerMarks.record(DictationState::Transcribing{}, 4, mainAt - 10ms);

    // The UI state's marks and mainAt are taken during this call; the rest needs the executor to
    // run, so nothing is delivered yet.
    gatherIndicatorEvidence(
        state_, [&] { return std::optional(snapshot); },
        [&] {
            // The controller answers later, while the UI state takes in its newer publication.
            clock_->advance(30ms);
            return ProducerEvidence{producerMarks, 2};
        },
        executor_, queue_, clock_, wall_.reader(), [&](IndicatorEvidence evidence) { gathered_ = evidence; });
    EXPECT_FALSE(gathered_);
    executor_.runAll();
    // Recorded after the first part was taken and before settle: app must still end at 3, while
    // appAfter must be 4.
    state_.dictationMarks.record(DictationState::Transcribing{}, 4, clock_->now());
    settle();

    ASSERT_TRUE(gathered_);
    EXPECT_EQ(gathered_->mainAt, mainAt);
    EXPECT_EQ(gathered_->wall, wall_.now());
    EXPECT_EQ(gathered_->app.latest()->sequence, 3u);
    ASSERT_TRUE(gathered_->pill);
    EXPECT_EQ(gathered_->pill->generation, 5);
    EXPECT_EQ(gathered_->producer, producerMarks);
    EXPECT_EQ(gathered_->subscribers, 2);
    // The 30 ms are what the controller's callback added to the clock.
    EXPECT_EQ(gathered_->producerReturnedAt, mainAt + 30ms);
    EXPECT_EQ(gathered_->appAfter, 4u);
}

TEST_F(IndicatorEvidenceGatheringTest, NoIndicatorAndAFailingControllerStillGiveEvidence) {
    gatherIndicatorEvidence(
        state_, [] { return std::optional<PillSnapshot>(); },
        []() -> ProducerEvidence { throw std::runtime_error("gone"); }, executor_, queue_, clock_,
        wall_.reader(), [&](IndicatorEvidence evidence) { gathered_ = evidence; });
    settle();
    ASSERT_TRUE(gathered_);
    EXPECT_FALSE(gathered_->pill);
    // The exception does not escape: producer stays empty and appAfter unset, yet the evidence is
    // still delivered and rendered.
    EXPECT_EQ(gathered_->producer, IndicatorMarks());
    EXPECT_EQ(gathered_->appAfter, std::nullopt);
    EXPECT_EQ(gathered_->rendered().substr(gathered_->rendered().rfind('\n') + 1), "pill: unavailable");
}

} // namespace
} // namespace tamsel::app::testing
