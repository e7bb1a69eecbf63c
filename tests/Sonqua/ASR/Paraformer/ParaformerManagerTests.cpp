/*
 * Runs the recognizer on scripted models whose options set the weights, token ids, shapes and
 * output names, so the expected text follows from the options and not from the audio. Audio passes
 * through preprocessor, encoder, weights and decoder, and the recorded calls show which bucket and
 * lengths each stage was given. The remaining tests cover the limits on long input, the joining of
 * timed pieces, and the errors for missing or undersized outputs and absent models.
 */
#include "Sonqua/ASR/Paraformer/ParaformerManager.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedParaformerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedParaformerModels;
using ParaformerOptions = ScriptedParaformerModels::Options;

const std::vector<float> tenFrames(10 * ScriptedParaformerModels::frameSamples, 0.0f);

ParaformerManager paraformerManagerFor(const ScriptedParaformerModels& scripted) {
    return ParaformerManager(ParaformerModels::load(scripted.folder(), ParaformerPrecision::fp16));
}

TEST(ParaformerManagerTests, DecodesOneTokenPerFire) {
    for (const platform::MultiArrayDataType type :
         {platform::MultiArrayDataType::float32, platform::MultiArrayDataType::float16}) {
        ParaformerOptions options;
        // The first two frames fire alone and the two halves fire together, which makes three
        // tokens and so a decoderTn of 3.
        options.alphas = {1, 1, 0.5f, 0.5f};
        // Control ids and ids without a piece are skipped; word marks become spaces.
        options.slotIds = {3, 2, 4, 11, 9};
        options.encoderType = type;
        options.logitsType = type;
        ScriptedParaformerModels scripted(options);
        EXPECT_EQ(paraformerManagerFor(scripted).transcribe(tenFrames), "nihao") << type.rawValue();
        const auto calls = scripted.calls();
        // Ten frames run in the smallest bucket, 128, while the encoder and decoder are still told
        // the real length of 10.
        EXPECT_EQ(calls.encoderBuckets, (std::vector<std::size_t>{128}));
        EXPECT_EQ(calls.speechLengths, (std::vector<std::int32_t>{10}));
        EXPECT_EQ(calls.decoderElen, (std::vector<std::int32_t>{10}));
        EXPECT_EQ(calls.decoderTn, (std::vector<std::int32_t>{3}));
    }
}

TEST(ParaformerManagerTests, NoFireGivesNothingAndSkipsTheDecoder) {
    ScriptedParaformerModels scripted;
    ParaformerManager manager = paraformerManagerFor(scripted);
    EXPECT_EQ(manager.transcribe(tenFrames), "");
    EXPECT_TRUE(manager.transcribeWithTimestamps(tenFrames).empty());
    // Neither call above reached the decoder, the timed one included.
    EXPECT_TRUE(scripted.calls().decoderTn.empty());
}

TEST(ParaformerManagerTests, CutsLongAudioAndDecodesAtMost128Tokens) {
    ParaformerOptions options;
    options.featureFrames = 600;
    // A weight of one per frame fires on each of the 512 frames kept, far more than the 128 tokens
    // the decoder is given.
    options.alphas = std::vector<float>(600, 1.0f);
    ScriptedParaformerModels scripted(options);
    RecognizerLog log("ParaformerManager");
    paraformerManagerFor(scripted).transcribe(tenFrames);
    const auto calls = scripted.calls();
    EXPECT_EQ(calls.encoderBuckets, (std::vector<std::size_t>{512}));
    EXPECT_EQ(calls.speechLengths, (std::vector<std::int32_t>{512}));
    EXPECT_EQ(calls.decoderTn, (std::vector<std::int32_t>{128}));
    EXPECT_THAT(log.messages(), testing::Contains("audio too long (600 frames); truncating to 512"));
}

TEST(ParaformerManagerTests, TimedPiecesJoinContinuations) {
    ParaformerOptions options;
    options.alphas = {1, 1, 1};
    options.slotIds = {5, 6, 7};
    ScriptedParaformerModels scripted(options);
    const auto segments = paraformerManagerFor(scripted).transcribeWithTimestamps(tenFrames);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text, "abcd");
    EXPECT_EQ(segments[1].text, "ef");
    for (const TimestampedSegment& segment : segments) {
        // The times are only bounded, not fixed, so a segment of no length would pass too.
        EXPECT_LE(segment.startTime, segment.endTime);
        EXPECT_LE(segment.endTime, 0.1);
    }
}

TEST(ParaformerManagerTests, MissingOrShortOutputsFailNamingThem) {
    struct Case {
        ParaformerOptions options;
        std::string message;
    };
    std::vector<Case> cases(6);
    // Clearing an output's name takes that output away, and the error still quotes the name that
    // was looked for.
    cases[0].options.featuresOutput.clear();
    cases[0].message = "ASR processing failed: Paraformer preprocessor produced no `features`";
    cases[1].options.encoderOutput.clear();
    cases[1].message = "ASR processing failed: Paraformer encoder produced no `enc_out`";
    cases[2].options.alphasOutput.clear();
    cases[2].message = "ASR processing failed: Paraformer CifAlphas produced no `alphas`";
    cases[3].options.logitsOutput.clear();
    cases[3].message = "ASR processing failed: Paraformer decoder produced no `logits`";
    // The output has to cover the 10 frames of speech, not the whole bucket of 128, so 5 is too
    // short.
    cases[4].options.encoderFrames = 5;
    cases[4].message = "ASR processing failed: Paraformer encoder output `enc_out` has shape [1, 5, 512], "
                       "expected at least [1, 10, 512]";
    cases[5].options.vocabularySize = 0;
    cases[5].message = "ASR processing failed: Paraformer decoder output `logits` has shape [1, 128, 0], "
                       "expected at least [1, 1, 1]";
    for (Case& item : cases) {
        // One fire is needed to get as far as the decoder. Without it transcribe returns empty
        // text early, and the two `logits` cases would raise no error.
        item.options.alphas = {1};
        ScriptedParaformerModels scripted(item.options);
        ParaformerManager manager = paraformerManagerFor(scripted);
        EXPECT_EQ(asrErrorMessage([&] { manager.transcribe(tenFrames); }), item.message);
    }
}

TEST(ParaformerModelsTests, LoadsThePrecisionsModelsOnly) {
    ScriptedParaformerModels scripted;
    EXPECT_TRUE(ParaformerModels::modelsExist(scripted.folder(), ParaformerPrecision::fp16));
    EXPECT_FALSE(ParaformerModels::modelsExist(scripted.folder(), ParaformerPrecision::int8));
    EXPECT_EQ(ParaformerModels::load(scripted.folder(), ParaformerPrecision::fp16).vocabulary.size(), 10u);
    // Loading does not fall back on the fp16 files that are present; it names the int8 encoder it
    // could not find.
    EXPECT_EQ(asrErrorMessage([&] { ParaformerModels::load(scripted.folder(), ParaformerPrecision::int8); }),
              "ASR processing failed: Paraformer model not found: ParaformerEncoder_int8");
}

} // namespace
} // namespace sonqua
