/*
 * Hands encoder outputs straight to decodeEncodedChunk, without audio or an encoder run, and
 * checks the greedy loop over their frames. The number given for a frame selects its entry in the
 * script, and a frame without an entry gives a blank. Each step feeds the last token and the
 * decoder states to a stage; an emission replaces both and stays on the frame, while a blank moves
 * on to the next one. A frame with one token thus costs two calls, which is how the call counts in
 * these tests are to be read. Token 16 is the blank.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::CustomVocabularyTerm;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::boundManager;
using tamsel::testing::encodedFrames;
using tamsel::testing::projectedFrames;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

// Tokens 8, 9 and 10 are the language tags. The last one has no angle brackets, so that both
// spellings of a tag can be tried.
Options withStages(std::set<Stage> stages, std::map<std::int64_t, std::vector<std::int64_t>> tokens = {}) {
    Options options;
    options.stages = std::move(stages);
    options.tokens = std::move(tokens);
    options.pieces = {{1, "\u2581a"}, {2, "\u2581b"}, {3, "c"}, {8, "<fr>"}, {9, "<en>"}, {10, "de"}};
    options.langTagTokenIds = {8, 9, 10};
    return options;
}

// A decoder without a joint cannot decode, but the lack is noticed only when there is a frame to
// decode. The chunk without frames passes and is counted; the next one fails and leaves the count
// at 1.
TEST(MultilingualGreedyDecoding, WithoutADecoderStageFailsOnceThereIsAFrame) {
    ScriptedNemotronMultilingualModels models(withStages({Stage::encoder, Stage::decoder}));
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {}), nullptr);
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
    EXPECT_EQ(
        asrErrorMessage([&] { manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr); }),
        "ASR processing failed: No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint");
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
}

// The limit keeps a model that does not give a blank from holding the loop at one frame. Frame 0
// has 12 tokens in its script: ten are taken, the last two are dropped and decoding goes on at
// frame 1, 0.08 seconds later.
TEST(MultilingualGreedyDecoding, AFrameEmitsAtMostTenTokens) {
    ScriptedNemotronMultilingualModels models(withStages({Stage::encoder, Stage::decoder, Stage::joint},
                                                         {{0, std::vector<std::int64_t>(12, 1)}, {1, {2}}}));
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {0, 1}), nullptr);
    const auto snapshot = manager->snapshot();
    std::vector<std::int64_t> expected(10, 1);
    expected.push_back(2);
    EXPECT_EQ(snapshot.accumulatedTokenIds, expected);
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[9].startTime, 0.0);
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[10].startTime, 0.08);
    // Eleven kept steps on the bare path, each counted by the decoder's states.
    EXPECT_EQ(snapshot.hState->number(0), 11.0);
    EXPECT_EQ(snapshot.lastToken, 2);
    // Ten joint calls at frame 0, then one emission and a blank at frame 1.
    EXPECT_EQ(models.calls(Stage::joint).size(), 12u);
}

TEST(MultilingualGreedyDecoding, TheFirstStepFeedsTheBlankAndABlankKeepsTheStates) {
    ScriptedNemotronMultilingualModels models(withStages({Stage::encoder, Stage::decoderJoint}, {{1, {3}}}));
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
    auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.lastToken, 16);
    // The scripted states count the steps that were kept. After a lone blank the count is still 0,
    // since the states returned with a blank are thrown away.
    EXPECT_EQ(snapshot.hState->number(0), 0.0);
    manager->decodeEncodedChunk(encodedFrames(4, {1}), nullptr);
    const auto calls = models.calls(Stage::decoderJoint);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].inputs.at("token").values, std::vector<double>{16});
    EXPECT_EQ(calls[1].inputs.at("token").values, std::vector<double>{16});
    EXPECT_EQ(calls[2].inputs.at("token").values, std::vector<double>{3});
    // Call 1 emitted token 3 and its states were kept, so call 2 gets both the token and a state
    // of 1. Call 2 gives a blank, which is why the stored state below is 1 and not 2.
    EXPECT_EQ(calls[2].inputs.at("h_in").values[0], 1.0);
    snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.lastToken, 3);
    EXPECT_EQ(snapshot.cState->number(0), 1.0);
}

// The arg-max stage returns only a token id, so there are no scores to bias. Once a vocabulary is
// set the plain stage takes over from the next chunk on, and the decoder state carries across the
// change.
TEST(MultilingualGreedyDecoding, TheArgmaxStageServesUntilABiasIsSet) {
    ScriptedNemotronMultilingualModels models(
        withStages({Stage::encoder, Stage::decoderJointArgmax, Stage::decoderJoint}, {{0, {1}}, {1, {2}}}));
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
    EXPECT_EQ(models.calls(Stage::decoderJointArgmax).size(), 2u);
    EXPECT_TRUE(models.calls(Stage::decoderJoint).empty());
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    manager->decodeEncodedChunk(encodedFrames(4, {1}), nullptr);
    // Still the two calls from before the vocabulary, so the second chunk did not touch the
    // arg-max stage.
    EXPECT_EQ(models.calls(Stage::decoderJointArgmax).size(), 2u);
    EXPECT_EQ(models.calls(Stage::decoderJoint).size(), 2u);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2}));
}

TEST(MultilingualGreedyDecoding, TheProjectedStageServesOnlyFramesWithAProjection) {
    ScriptedNemotronMultilingualModels models(withStages(
        {Stage::encoder, Stage::decoderJointNoEncProj, Stage::decoderJoint}, {{0, {1}}, {1, {2}}}));
    auto manager = boundManager(models);
    // Without a projection the preferred stage has no input, and the plain fused stage decodes the
    // chunk instead. The choice is made for each chunk, not once for the stream.
    manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
    EXPECT_TRUE(models.calls(Stage::decoderJointNoEncProj).empty());
    EXPECT_EQ(models.calls(Stage::decoderJoint).size(), 2u);
    // The two inputs disagree on purpose. Encoder frame 9 has no script and would give a blank,
    // while projection frame 1 gives token 2, so the result shows which of them was read.
    manager->decodeEncodedChunk(encodedFrames(4, {9}), projectedFrames({1}));
    const auto projected = models.calls(Stage::decoderJointNoEncProj);
    ASSERT_EQ(projected.size(), 2u);
    EXPECT_EQ(projected[0].inputs.at("encoder_proj").values[0], 1.0);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2}));
}

// The language is set by the first tag and kept: "fr" stays although the tag for "en" follows at
// the next frame. The angle brackets are stripped from the name.
TEST(MultilingualGreedyDecoding, TheFirstLanguageTagOfTheStreamNamesTheLanguage) {
    ScriptedNemotronMultilingualModels models(
        withStages({Stage::encoder, Stage::decoderJoint}, {{0, {8, 1}}, {1, {9, 2}}}));
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {0, 1}), nullptr);
    const auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.firstDetectedLanguage, "fr");
    EXPECT_EQ(snapshot.accumulatedTokenIds, (std::vector<std::int64_t>{8, 1, 9, 2}));
    // The tags stay among the token ids but get no timing, so the two lists differ in length (4
    // and 2) and must not be matched by index.
    EXPECT_EQ(snapshot.accumulatedTokenTimings.size(), 2u);

    ScriptedNemotronMultilingualModels bare(withStages({Stage::encoder, Stage::decoderJoint}, {{0, {10}}}));
    auto unbracketed = boundManager(bare);
    unbracketed->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
    // A tag without brackets is taken as it stands.
    EXPECT_EQ(unbracketed->snapshot().firstDetectedLanguage, "de");
}

TEST(MultilingualGreedyDecoding, TokenBuffersAreReusedUnlessSwitchedOff) {
    ScriptedNemotronMultilingualModels models(withStages({Stage::encoder, Stage::decoderJoint}, {{0, {3}}}));
    {
        auto manager = boundManager(models);
        manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
        // The buffer holds the token fed last. After token 3 was emitted, the step that gave the
        // blank was fed with it, so 3 is left behind.
        EXPECT_EQ(manager->snapshot().tokenInputBuf->number(0), 3.0);
    }
    tamsel::testing::ScopedEnvironment environment;
    environment.set("SONQUA_DISABLE_TOKEN_PREALLOC", "");
    auto manager = boundManager(models);
    manager->decodeEncodedChunk(encodedFrames(4, {0}), nullptr);
    const auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.accumulatedTokenIds, std::vector<std::int64_t>{3});
    // With the switch set the token goes in through other arrays, and the shared buffer keeps its
    // 0. The decoded tokens are the same either way.
    EXPECT_EQ(snapshot.tokenInputBuf->number(0), 0.0);
}

// Each case leaves one output out of one stage and expects the message of that stage, so that a
// failure names the path that was running. For the fused stages a missing state is as fatal as
// missing logits or a missing token id.
TEST(MultilingualGreedyDecoding, AMissingStageOutputFailsWithTheStagesMessage) {
    struct Case {
        std::set<Stage> stages;
        Stage omittedFrom;
        std::string output;
        std::string message;
    };
    const std::vector<Case> cases{
        {{Stage::encoder, Stage::decoderJoint}, Stage::decoderJoint, "logits", "Fused decoder_joint failed"},
        {{Stage::encoder, Stage::decoderJoint}, Stage::decoderJoint, "c_out", "Fused decoder_joint failed"},
        {{Stage::encoder, Stage::decoderJointArgmax},
         Stage::decoderJointArgmax,
         "token_id",
         "Triple-fused decoder_joint_argmax failed"},
        {{Stage::encoder, Stage::decoderJointNoEncProj},
         Stage::decoderJointNoEncProj,
         "h_out",
         "B3+B1 fused decoder_joint_noencproj failed"},
        {{Stage::encoder, Stage::decoder, Stage::joint}, Stage::decoder, "decoder_out", "Decoder failed"},
        {{Stage::encoder, Stage::decoder, Stage::joint}, Stage::joint, "logits", "Joint failed"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message + " without " + testCase.output);
        auto options = withStages(testCase.stages, {{0, {1}}});
        options.omittedOutputs[testCase.omittedFrom] = {testCase.output};
        ScriptedNemotronMultilingualModels models(options);
        auto manager = boundManager(models);
        // The projection is passed in every case, as the noencproj stage would not be chosen
        // without it; the sets without that stage still run their own.
        EXPECT_EQ(asrErrorMessage(
                      [&] { manager->decodeEncodedChunk(encodedFrames(4, {0}), projectedFrames({0})); }),
                  "ASR processing failed: " + testCase.message);
        // The chunk's locals are dropped: the decoder state is the one from before it.
        EXPECT_EQ(manager->snapshot().lastToken, 16);
    }
}

// The loop reads frames by position, so a wrong rank, feature count or element type has to be
// caught first. Five features are refused because these models have four, and the integer array
// although its shape fits.
TEST(MultilingualGreedyDecoding, EncoderOutputsOfAnotherShapeAreRefusedBeforeAnyRead) {
    ScriptedNemotronMultilingualModels models(withStages({Stage::encoder, Stage::decoderJoint}, {{0, {1}}}));
    auto manager = boundManager(models);
    const std::string failed = "ASR processing failed: Encoder failed to produce output";
    auto flat = MultiArray::make({4, 2}, MultiArrayDataType::float32);
    EXPECT_EQ(asrErrorMessage([&] { manager->decodeEncodedChunk(flat, nullptr); }), failed);
    EXPECT_EQ(asrErrorMessage([&] { manager->decodeEncodedChunk(encodedFrames(5, {0}), nullptr); }), failed);
    auto integers = MultiArray::make({1, 4, 1}, MultiArrayDataType::int32);
    EXPECT_EQ(asrErrorMessage([&] { manager->decodeEncodedChunk(integers, nullptr); }), failed);
    // A projection must cover every frame, 640 wide.
    EXPECT_EQ(asrErrorMessage([&] {
                  manager->decodeEncodedChunk(encodedFrames(4, {0, 1}), projectedFrames({0}));
              }),
              failed);
    auto narrow = MultiArray::make({1, 1, 320}, MultiArrayDataType::float32);
    EXPECT_EQ(asrErrorMessage([&] { manager->decodeEncodedChunk(encodedFrames(4, {0}), narrow); }), failed);
    // No stage ran for any of the refused inputs, so the checks come before the first decoding
    // step.
    EXPECT_TRUE(models.calls(Stage::decoderJoint).empty());
}

// An encoder output may be laid out in another order than its shape suggests, so the loop has to
// use the strides. Reading this one as if it were packed would take element 1, a plain 1, as the
// first feature of frame 1 instead of the 6 at element 4.
TEST(MultilingualGreedyDecoding, ReadsStridedEncoderOutputs) {
    ScriptedNemotronMultilingualModels models(
        withStages({Stage::encoder, Stage::decoderJoint}, {{5, {1}}, {6, {2}}}));
    auto manager = boundManager(models);
    // [1, 4, 2] laid out time-major: element (0, i, t) at t × 4 + i.
    auto storage = MultiArray::make({1, 2, 4}, MultiArrayDataType::float32);
    for (std::size_t t = 0; t < 2; ++t) {
        storage->setNumber(t * 4, 5.0 + static_cast<double>(t));
        storage->setNumber(t * 4 + 1, 1);
        storage->setNumber(t * 4 + 2, 1);
    }
    // The strides {8, 1, 4} put neighbouring features side by side and neighbouring frames four
    // elements apart. Frame 0 starts at element 0 with 5 and frame 1 at element 4 with 6, which
    // select tokens 1 and 2.
    auto strided = MultiArray::view(*storage, 0, {1, 4, 2}, {8, 1, 4});
    manager->decodeEncodedChunk(strided, nullptr);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2}));
}

} // namespace
