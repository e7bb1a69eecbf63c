/*
 * Checks which models a warm-up runs, with what inputs, and that it leaves the stream's state
 * alone. A manager is bound to a scripted set with chosen stages, warm() hands its snapshot and
 * configuration to the warm-up, and the recorded calls are then counted. The encoder is tried
 * first, then one way of running the decoder, then the batched joint if there is one. The logger
 * in warm() must use the same category as the RecognizerLog, or the completion message would not
 * be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualWarmup.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using sonqua::NemotronMultilingualWarmup;
using tamsel::testing::boundManager;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

// The decoder width the warm-up's joint inputs have.
Options warmupOptions(std::set<Stage> stages) {
    Options options;
    options.stages = std::move(stages);
    options.decoderHidden = 640;
    options.encoderProj = true;
    return options;
}

void warm(const sonqua::StreamingNemotronMultilingualAsrManager& manager) {
    const sonqua::AppLogger logger("NemotronMultilingualStreaming");
    NemotronMultilingualWarmup::run(manager.snapshot(), manager.config(), logger);
}

// Goes through the stages the set was built with, so a stage that was never run appears with 0.
// Comparing the whole map therefore also checks which stages were left out.
std::map<Stage, std::size_t> callCounts(const ScriptedNemotronMultilingualModels& models) {
    std::map<Stage, std::size_t> counts;
    for (Stage stage : models.options().stages) {
        counts[stage] = models.calls(stage).size();
    }
    return counts;
}

// The set offers a combined decoder stage beside the separate decoder and joint. The combined one
// is preferred, and the pair then stays at 0 calls.
TEST(MultilingualWarmup, RunsTheEncoderOneDecoderSideAndTheBatchedJoint) {
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(
        warmupOptions({Stage::encoder, Stage::decoder, Stage::joint, Stage::decoderJointArgmax,
                       Stage::jointNoEncProjBatched}));
    auto manager = boundManager(models);
    warm(*manager);
    EXPECT_EQ(callCounts(models), (std::map<Stage, std::size_t>{{Stage::encoder, 1},
                                                                {Stage::decoder, 0},
                                                                {Stage::joint, 0},
                                                                {Stage::decoderJointArgmax, 1},
                                                                {Stage::jointNoEncProjBatched, 1}}));
    const auto step = models.calls(Stage::decoderJointArgmax)[0].inputs;
    // The blank serves as the token of the warm-up step, as there is no decoded token yet.
    EXPECT_EQ(step.at("token").values, std::vector<double>{static_cast<double>(models.blankIdx())});
    EXPECT_EQ(models.calls(Stage::encoder)[0].inputs.at("prompt_id").values, std::vector<double>{101});
    EXPECT_EQ(models.calls(Stage::jointNoEncProjBatched)[0].inputs.at("encoder_proj").shape,
              (std::vector<std::size_t>{1, 4, 640}));
    EXPECT_EQ(log.messages().back(), "Model warm-up complete");
}

// With no combined stage in the set, the decoder and the joint are run one after the other. The
// joint's decoder input has the width 640 set in warmupOptions().
TEST(MultilingualWarmup, TheBarePairGetsAZeroFrameAndDecoderOutput) {
    ScriptedNemotronMultilingualModels models(warmupOptions({Stage::encoder, Stage::decoder, Stage::joint}));
    auto manager = boundManager(models);
    warm(*manager);
    ASSERT_EQ(models.calls(Stage::decoder).size(), 1u);
    const auto joint = models.calls(Stage::joint);
    ASSERT_EQ(joint.size(), 1u);
    EXPECT_EQ(joint[0].inputs.at("encoder").shape, (std::vector<std::size_t>{1, 4, 1}));
    EXPECT_EQ(joint[0].inputs.at("decoder").shape, (std::vector<std::size_t>{1, 640, 1}));
}

TEST(MultilingualWarmup, AFailingEncoderStillEndsInTheCompletionAndNoStateChanges) {
    RecognizerLog log("NemotronMultilingualStreaming");
    auto options = warmupOptions({Stage::encoder, Stage::decoderJoint, Stage::decoderJointNoEncProj});
    // Makes the encoder's first call fail, which is the one the warm-up makes.
    options.failingCalls[Stage::encoder] = {0};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    const auto before = manager->snapshot();
    // The number is copied out because both snapshots may point to the same array. A write in
    // place would change "before" as well, and comparing the pointers alone would not reveal it.
    const std::vector<double> cacheLen{before.cacheLen->number(0)};
    warm(*manager);
    // The decoder side runs although the encoder failed, and again just one of the two stages
    // offered is used.
    EXPECT_EQ(models.calls(Stage::decoderJoint).size(), 1u);
    EXPECT_TRUE(models.calls(Stage::decoderJointNoEncProj).empty());
    EXPECT_EQ(log.messages().back(), "Model warm-up complete");
    const auto after = manager->snapshot();
    EXPECT_EQ(after.cacheLen, before.cacheLen);
    EXPECT_EQ(after.cacheLen->number(0), cacheLen[0]);
    EXPECT_EQ(after.hState, before.hState);
    EXPECT_EQ(after.hState->number(0), 0);
    EXPECT_EQ(after.lastToken, before.lastToken);
}

// Without models the warm-up returns before it logs, so not even the completion message appears.
TEST(MultilingualWarmup, AnUnloadedManagerRunsNothing) {
    RecognizerLog log("NemotronMultilingualStreaming");
    sonqua::StreamingNemotronMultilingualAsrManager manager;
    warm(manager);
    EXPECT_TRUE(log.messages().empty());
}

} // namespace
