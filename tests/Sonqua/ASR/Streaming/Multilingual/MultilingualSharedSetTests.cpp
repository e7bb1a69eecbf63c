/*
 * Preloads scripted model folders and checks which combinations of stages are accepted, which
 * optional stage wins, and what several managers share after binding to one set. A set needs a
 * decode path, either a fused stage or the bare decoder together with the joint, and the batched
 * joint additionally needs the bare pair. Failures are compared by their full message, so
 * rewording an error in the loader breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSharedSetLoader.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using sonqua::NemotronMultilingualSharedSetLoader;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;

const char* const leanLine = "Lean B1 ship: bare decoder/joint omitted; using fused decode path only.";

// One choice of stages and the outcome of preloading it.
struct SharedSetCase {
    std::set<Stage> stages;
    // The error's text after the folder's path, or none for a set that loads.
    std::optional<std::string> failure;
    // Whether the log must hold the line about the missing bare stages; it is read only for sets
    // that load.
    bool lean = false;
};

TEST(MultilingualSharedSet, ChecksThatTheStagesGoTogether) {
    // Unlike the decode path error, this one does not name the folder, so the text here is the
    // whole message.
    const std::string batchedFailure =
        "ASR processing failed: Smart-spec asset joint_noencproj_batched present but bare decoder/joint "
        "missing "
        "\u2014 K=4 needs both. Either add them or remove the smart-spec asset.";
    // The fourth set has a bare decoder but no joint, which is no complete path. The fifth could
    // decode through its fused stage, yet the batched joint without the bare pair still makes it
    // fail.
    const std::vector<SharedSetCase> cases{
        {{Stage::encoder, Stage::decoderJoint}, std::nullopt, true},
        {{Stage::encoder, Stage::decoder, Stage::joint}, std::nullopt, false},
        {{Stage::encoder, Stage::decoder, Stage::joint, Stage::jointNoEncProjBatched}, std::nullopt, false},
        {{Stage::encoder, Stage::decoder},
         ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + "
         "joint.mlmodelc."},
        {{Stage::encoder, Stage::decoderJoint, Stage::jointNoEncProjBatched}, batchedFailure},
    };
    for (const auto& entry : cases) {
        // A new log for each case keeps a lean line from an earlier set out of the search below.
        RecognizerLog log("NemotronMultilingualStreaming");
        ScriptedNemotronMultilingualModels models({.stages = entry.stages});
        if (entry.failure) {
            // A leading colon marks text that follows the folder's path, which is known only once
            // the scripted set exists.
            const std::string expected =
                entry.failure->starts_with(":")
                    ? "ASR processing failed: No decode path in " + models.folder().string() + *entry.failure
                    : *entry.failure;
            EXPECT_EQ(asrErrorMessage([&] { NemotronMultilingualSharedSetLoader::preload(models.folder()); }),
                      expected);
            continue;
        }
        const auto shared = NemotronMultilingualSharedSetLoader::preload(models.folder());
        EXPECT_NE(shared.encoder, nullptr);
        EXPECT_EQ(shared.mlConfiguration.computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
        const auto messages = log.messages();
        // The comparison works both ways: the line must be there for a lean set and must be absent
        // for the others.
        EXPECT_EQ(std::find(messages.begin(), messages.end(), leanLine) != messages.end(), entry.lean);
        EXPECT_EQ(messages.back(), "Shared models preload complete \u2014 ready for N consumers");
    }
}

TEST(MultilingualSharedSet, PrefersTheArgmaxStageAndBindsManagersThatShareIt) {
    ScriptedNemotronMultilingualModels models(
        {.stages = {Stage::encoder, Stage::decoderJointArgmax, Stage::decoderJoint}});
    const auto shared = NemotronMultilingualSharedSetLoader::preload(models.folder());
    EXPECT_NE(shared.decoderJointArgmax, nullptr);
    // The folder does contain this stage; it is left unloaded because the argmax stage takes its
    // place.
    EXPECT_EQ(shared.decoderJoint, nullptr);
    sonqua::StreamingNemotronMultilingualAsrManager one;
    sonqua::StreamingNemotronMultilingualAsrManager other;
    one.loadFromShared(shared);
    other.loadFromShared(shared);
    // The model is shared between the managers, but each has its own decoder state, so decoding in
    // one does not advance the other.
    EXPECT_EQ(one.snapshot().decoderJointArgmax, other.snapshot().decoderJointArgmax);
    EXPECT_NE(one.snapshot().hState, other.snapshot().hState);
}

TEST(MultilingualSharedSet, AnEmptyFolderFailsBeforeLoadingAnything) {
    tamsel::testing::TemporaryDirectory empty;
    // The metadata is looked for first, so its absence is reported and not that of a model stage.
    EXPECT_EQ(asrErrorMessage([&] { NemotronMultilingualSharedSetLoader::preload(empty.path()); }),
              "ASR processing failed: metadata.json not found at " +
                  (empty.path() / "metadata.json").string() + ".");
}

} // namespace
