/*
 * Loads a set of unified models from a folder of fake bundles and checks which compute units each
 * network gets, when the set counts as ready, and which hub variant and files go with an encoder.
 * The scripted models supply the folder with what a load needs besides the encoder, whose bundle
 * the first test adds itself. Readiness follows the calls: a completed load turns it on, while
 * clear or a load that throws leaves it off. The naming checks at the end are static and load
 * nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedModelSet.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedUnifiedModels.h"

namespace {

using platform::ComputeUnits;
using platform::ModelConfiguration;
using sonqua::UnifiedConfig;
using sonqua::UnifiedEncoderPrecision;
using sonqua::UnifiedModelSet;
using tamsel::testing::ScriptedUnifiedModels;

ModelConfiguration withUnits(ComputeUnits units) {
    ModelConfiguration configuration;
    configuration.computeUnits = units;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

TEST(UnifiedModelSetTest, RunsTheNetworksOnTheCpuAndAnInt8EncoderOffTheGpu) {
    ScriptedUnifiedModels models({});
    const std::string encoderFile = sonqua::ModelNames::ParakeetUnified::streamingEncoderFile(
        UnifiedEncoderPrecision::int8, UnifiedConfig(70, 7, 1).contextSuffix());
    EXPECT_EQ(encoderFile, "parakeet_unified_encoder_streaming_70_7_1_int8.mlmodelc");
    // The encoder bundle must carry the exact name that load receives below. The 9 characters cut
    // off are ".mlmodelc", so the writer gets the bare name.
    tamsel::testing::FakeModelBundle()
        .input("mel", platform::MultiArrayDataType::float32, {1, 128, 625})
        .output("encoder", platform::MultiArrayDataType::float32, {1, 4, 0})
        .writeCompiled(models.folder(), encoderFile.substr(0, encoderFile.size() - 9));
    struct Case {
        UnifiedEncoderPrecision precision;
        ComputeUnits asked;
        ComputeUnits encoder;
    };
    // Asking for all units is narrowed for int8 and kept for fp16, while an explicit cpuAndGPU is
    // kept even for int8. The three cases share one encoder file, so the difference comes from the
    // precision argument and not from the file name.
    for (const Case& c :
         {Case{UnifiedEncoderPrecision::int8, ComputeUnits::all, ComputeUnits::cpuAndNeuralEngine},
          Case{UnifiedEncoderPrecision::fp16, ComputeUnits::all, ComputeUnits::all},
          Case{UnifiedEncoderPrecision::int8, ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndGPU}}) {
        UnifiedModelSet set;
        set.load(models.folder(), encoderFile, UnifiedConfig(70, 7, 1), c.precision, withUnits(c.asked),
                 99840, sonqua::AppLogger("UnifiedStreaming"));
        // An assertion that stops the test, because the lines below dereference the set's members.
        ASSERT_TRUE(set.ready());
        EXPECT_EQ(set.encoder->configuration().computeUnits, c.encoder);
        EXPECT_EQ(set.decoder->configuration().computeUnits, ComputeUnits::cpuOnly);
        EXPECT_EQ(set.jointDecision->configuration().computeUnits, ComputeUnits::cpuOnly);
        // Equals the last dimension of the encoder's mel input, {1, 128, 625}.
        EXPECT_EQ(set.swiftMel->totalFrames(), 625);
        set.clear();
        EXPECT_FALSE(set.ready());
    }
}

TEST(UnifiedModelSetTest, AFailedLoadLeavesTheSetNotReady) {
    ScriptedUnifiedModels models({});
    UnifiedModelSet set;
    EXPECT_ANY_THROW(set.load(models.folder(), "missing.mlmodelc", UnifiedConfig(70, 13, 13),
                              UnifiedEncoderPrecision::fp16, {}, 122880,
                              sonqua::AppLogger("UnifiedStreaming")));
    EXPECT_FALSE(set.ready());
}

TEST(UnifiedModelSetTest, AsksTheHubForTheVariantOfItsEncoder) {
    // The streaming int8 encoder has no variant name of its own; the other three combinations do.
    EXPECT_EQ(UnifiedModelSet::downloadVariant(false, UnifiedEncoderPrecision::int8), std::nullopt);
    EXPECT_EQ(UnifiedModelSet::downloadVariant(false, UnifiedEncoderPrecision::fp16), "fp16");
    EXPECT_EQ(UnifiedModelSet::downloadVariant(true, UnifiedEncoderPrecision::int8), "offline");
    EXPECT_EQ(UnifiedModelSet::downloadVariant(true, UnifiedEncoderPrecision::fp16), "offline-fp16");
    // The offline fp16 name carries neither a context suffix nor a precision, unlike the streaming
    // int8 name above.
    const std::string offlineFp16(
        sonqua::ModelNames::ParakeetUnified::offlineEncoderFile(UnifiedEncoderPrecision::fp16));
    EXPECT_EQ(offlineFp16, "parakeet_unified_encoder.mlmodelc");
    EXPECT_EQ(UnifiedModelSet::requiredFiles(offlineFp16),
              (std::set<std::string>{"parakeet_unified_encoder.mlmodelc", "parakeet_unified_decoder.mlmodelc",
                                     "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json"}));
}

} // namespace
