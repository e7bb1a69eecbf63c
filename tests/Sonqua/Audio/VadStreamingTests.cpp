/*
 * Feeds windows one at a time to processStreamingChunk and checks the start and end events
 * together with the state that comes back. The stream's position, trigger flag, pending end and
 * model state travel in a VadStreamState, which the caller passes in and replaces with the
 * returned one. The order of windows therefore matters, and a test that begins a second stream
 * resets the state first. A scripted model turns each signal into the wanted probability, so
 * events can be checked to the sample.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Support/ScriptedVadModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedSileroModel;
using EventKind = VadStreamEvent::Kind;

// Feeds 4096-sample windows of the given probabilities to a manager of threshold 0.5 (negative 0.35).
class VadStreamingTest : public ::testing::Test {
protected:
    VadStreamingTest() : manager_(threshold(0.5f), model_.model()) { AppLogger::setMirrorsToConsole(false); }
    ~VadStreamingTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    static VadConfig threshold(float value) {
        VadConfig config;
        config.defaultThreshold = value;
        return config;
    }

    // Every window's result, the state carried.
    std::vector<VadStreamResult>
    feed(const std::vector<float>& probabilities,
         const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig(),
         bool returnSeconds = false) {
        std::vector<VadStreamResult> results;
        for (const float probability : probabilities) {
            results.push_back(manager_.processStreamingChunk(ScriptedSileroModel::signal({probability}),
                                                             state_, config, returnSeconds, 1));
            // The state is replaced only after the call has returned, so a throwing window leaves
            // it as it was.
            state_ = results.back().state;
        }
        return results;
    }

    bool savedMirrors_ = AppLogger::mirrorsToConsole();
    // Must be declared before the manager, whose constructor takes the model from it; members are
    // initialized in declaration order.
    ScriptedSileroModel model_;
    VadManager manager_;
    VadStreamState state_ = VadManager::makeStreamState();
};

TEST_F(VadStreamingTest, SpeechStartsOnePadBeforeTheWindowThatCrossed) {
    const auto results = feed({0.1f, 0.2f, 0.9f, 0.9f});
    EXPECT_FALSE(results[0].event);
    EXPECT_FALSE(results[1].event);
    ASSERT_TRUE(results[2].event);
    // The third window starts at 8192, and 8192 - 1600 = 6592. The time is nullopt because seconds
    // were not requested.
    EXPECT_EQ(*results[2].event, (VadStreamEvent{EventKind::speechStart, 6592, std::nullopt}));
    EXPECT_TRUE(results[2].event->isStart());
    // A start is reported once, on the crossing; further speech while triggered gives no event.
    EXPECT_FALSE(results[3].event);
    EXPECT_TRUE(state_.triggered);
    EXPECT_EQ(state_.processedSamples, 4 * 4096);
    EXPECT_FLOAT_EQ(results[2].probability, 0.9f);

    state_ = VadManager::makeStreamState();
    const auto atZero = feed({0.6f});
    // The padding would put the start at -1600, so it is held at 0.
    EXPECT_EQ(atZero[0].event, (VadStreamEvent{EventKind::speechStart, 0, std::nullopt}));
}

TEST_F(VadStreamingTest, SpeechEndsAfterTheMinimumSilence) {
    // Speech through sample 40960, then silence: the provisional end is 45056, the end comes in the
    // window ending at 57344.
    std::vector<float> windows(10, 0.9f);
    windows.insert(windows.end(), {0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
    const auto results = feed(windows, VadSegmentationConfig::defaultConfig(), true);
    EXPECT_EQ(results[0].event, (VadStreamEvent{EventKind::speechStart, 0, 0.0}));
    // The pending end is the end of the first silent window, 11 * 4096.
    EXPECT_EQ(results[10].state.tempEndSample, 45056);
    // Up to window 12 the silence measures at most 53248 - 45056 = 8192 samples, below the minimum
    // of 12000, so the speech stays open.
    for (std::size_t i = 10; i < 13; ++i) {
        EXPECT_FALSE(results[i].event) << i;
        EXPECT_TRUE(results[i].state.triggered);
    }
    ASSERT_TRUE(results[13].event);
    EXPECT_EQ(results[13].state.processedSamples, 57344);
    // Silence is now 57344 - 45056 = 12288 samples, enough to end the speech. The reported end is
    // not the pending one but the start of the first silent window plus the pad: 40960 + 1600 =
    // 42560, or 2.66 s, given as 2.7.
    EXPECT_EQ(*results[13].event, (VadStreamEvent{EventKind::speechEnd, 42560, 2.7}));
    EXPECT_TRUE(results[13].event->isEnd());
    EXPECT_FALSE(results[13].state.triggered);
    EXPECT_EQ(results[13].state.tempEndSample, std::nullopt);
    EXPECT_FALSE(results[14].event);
}

TEST_F(VadStreamingTest, TheBandBetweenTheThresholdsChangesNothing) {
    feed({0.9f, 0.1f});
    ASSERT_EQ(state_.tempEndSample, 8192);
    // Neither ends, nor clears the pending end, nor starts.
    const auto between = feed({0.4f, 0.4f, 0.4f, 0.4f});
    for (const auto& result : between) {
        EXPECT_FALSE(result.event);
        EXPECT_TRUE(result.state.triggered);
        EXPECT_EQ(result.state.tempEndSample, 8192);
    }
    // At or above 0.5 clears it.
    EXPECT_FALSE(feed({0.5f})[0].event);
    EXPECT_EQ(state_.tempEndSample, std::nullopt);
    EXPECT_TRUE(state_.triggered);

    state_ = VadManager::makeStreamState();
    const auto idle = feed({0.4f, 0.49f});
    EXPECT_FALSE(idle[1].event);
    EXPECT_FALSE(state_.triggered);
}

TEST_F(VadStreamingTest, StreamingUsesOnlyThePaddingTheSilenceAndTheThresholds) {
    // The split and length settings differ wildly; the events stay those of the defaults.
    const VadSegmentationConfig other(5.0, 0.75, 0.5, 0.1, 0.0f, std::nullopt, 0.15f, 9.0, false);
    std::vector<float> windows(10, 0.9f);
    windows.insert(windows.end(), {0.1f, 0.1f, 0.1f, 0.1f});
    const auto defaults = feed(windows);
    // The second run must start from a fresh stream, or its sample positions would continue from
    // the first.
    state_ = VadManager::makeStreamState();
    const auto changed = feed(windows, other);
    ASSERT_EQ(defaults.size(), changed.size());
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(defaults[i].event, changed[i].event) << i;
        EXPECT_EQ(defaults[i].state.tempEndSample, changed[i].state.tempEndSample) << i;
    }
}

TEST_F(VadStreamingTest, AFailedWindowDoesNotAdvanceTheState) {
    feed({0.9f, 0.9f});
    const VadStreamState before = state_;
    // The failure is scripted for the next model call only, so the feed after it works again.
    model_.failNext(1);
    EXPECT_THROW(manager_.processStreamingChunk(ScriptedSileroModel::signal({0.1f}), state_,
                                                VadSegmentationConfig::defaultConfig(), false, 1),
                 VadError);
    EXPECT_EQ(state_, before);
    feed({0.1f});
    // The window after the failure got the state from before it.
    EXPECT_EQ(model_.hiddenInputs().back(), std::vector<float>(128, 2.0f));
    EXPECT_EQ(state_.processedSamples, 3 * 4096);

    // A manager without a model reports VadError too, so callers can handle both failures alike.
    VadManager unloaded(false, threshold(0.5f));
    EXPECT_THROW(unloaded.processStreamingChunk({}, before, VadSegmentationConfig::defaultConfig(), false, 1),
                 VadError);
}

TEST_F(VadStreamingTest, TheStartingState) {
    const VadStreamState initial = VadManager::makeStreamState();
    EXPECT_EQ(initial, VadStreamState::initial());
    EXPECT_EQ(initial.modelState, VadState::initial());
    EXPECT_FALSE(initial.triggered);
    EXPECT_EQ(initial.tempEndSample, std::nullopt);
    EXPECT_EQ(initial.processedSamples, 0);
}

} // namespace
} // namespace sonqua
