/*
 * Exercises decoding that guesses blanks ahead: one decoder step is paired with four frames in a
 * single batched joint call. If all of them pick the blank, the window is skipped; otherwise the
 * first hit emits its token, a drain stage repeats single steps on that frame until a blank or the
 * limit, and the next window starts one frame later. Encoded and projected frames carry their
 * frame number as first value, which the token script uses as key and the tests use to see where
 * windows began. Tokens are published only when the whole chunk succeeds, while window counters
 * advance as windows run.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/FreshProcess.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::CustomVocabularyTerm;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::boundManager;
using tamsel::testing::encodedFrames;
using tamsel::testing::projectedFrames;
using tamsel::testing::runInFreshProcess;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

using Script = std::map<std::int64_t, std::vector<std::int64_t>>;

// The bare prediction network, the joint for the drain and the batched joint for the windows.
Options speculativeOptions(Script tokens, std::set<Stage> drainStages = {Stage::joint}) {
    // The encoder, bare decoder and batched joint are present in each set; drainStages decides
    // what can finish a frame after a hit. Script keys are frame numbers and the values are the
    // ids that frame emits in order, so {6, {1, 3}} gives 1 and then 3 at frame 6.
    Options options;
    options.stages = {Stage::encoder, Stage::decoder, Stage::jointNoEncProjBatched};
    options.stages.insert(drainStages.begin(), drainStages.end());
    options.tokens = std::move(tokens);
    options.pieces = {{1, "\u2581a"}, {2, "\u2581ne"}, {3, "c"}};
    return options;
}

std::vector<double> frameRange(std::size_t count) {
    // Each value equals its index, so that a frame can be recognised wherever it turns up in a
    // recorded input.
    std::vector<double> frames(count);
    std::iota(frames.begin(), frames.end(), 0.0);
    return frames;
}

// Decodes T frames, each with its projection.
void decodeFrames(sonqua::StreamingNemotronMultilingualAsrManager& manager, std::size_t count,
                  MultiArrayDataType projectionType = MultiArrayDataType::float32) {
    manager.decodeEncodedChunk(encodedFrames(4, frameRange(count)),
                               projectedFrames(frameRange(count), projectionType));
}

// The frame each batched joint call's window starts at.
std::vector<double> windowStarts(const ScriptedNemotronMultilingualModels& models) {
    std::vector<double> starts;
    for (const auto& call : models.calls(Stage::jointNoEncProjBatched)) {
        // Row 0, feature 0 of the window is the number of its first frame.
        starts.push_back(call.inputs.at("encoder_proj").values[0]);
    }
    return starts;
}

TEST(MultilingualSpeculativeDecoding, AllBlankWindowsAreSkippedWhole) {
    ScriptedNemotronMultilingualModels models(speculativeOptions({}));
    auto manager = boundManager(models);
    decodeFrames(*manager, 10);
    // Ten frames make windows 0 to 3, 4 to 7 and a last one with only 8 and 9.
    EXPECT_EQ(windowStarts(models), (std::vector<double>{0, 4, 8}));
    const auto last = models.calls(Stage::jointNoEncProjBatched).back().inputs.at("encoder_proj");
    EXPECT_EQ(last.shape, (std::vector<std::size_t>{1, 4, 640}));
    // Rows are 640 wide, so this is the first value of row 1, frame 9. The two rows past the end
    // must be zero, or frames left in the buffer by the previous window would be scored.
    EXPECT_EQ(last.values[640], 9.0);
    EXPECT_EQ(last.values[641], 1.0);
    EXPECT_TRUE(
        std::all_of(last.values.begin() + 2 * 640, last.values.end(), [](double v) { return v == 0.0; }));
    // One decoder step serves a whole window, so ten blank frames cost three steps and the drain
    // is not reached.
    EXPECT_EQ(models.calls(Stage::decoder).size(), 3u);
    EXPECT_TRUE(models.calls(Stage::joint).empty());
    EXPECT_EQ(manager->specWindowsTotal(), 3);
    EXPECT_EQ(manager->specWindowsAllBlank(), 3);
    EXPECT_EQ(manager->specWindowsHitNonBlank(), 0);
    EXPECT_TRUE(manager->snapshot().accumulatedTokenIds.empty());
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
}

TEST(MultilingualSpeculativeDecoding, NoFramesMakeNoWindowButTheBuffer) {
    ScriptedNemotronMultilingualModels models(speculativeOptions({}));
    auto manager = boundManager(models);
    decodeFrames(*manager, 0);
    EXPECT_TRUE(models.calls(Stage::jointNoEncProjBatched).empty());
    EXPECT_EQ(manager->specWindowsTotal(), 0);
    // The reusable window buffer is created even when there is no frame to put in it.
    ASSERT_NE(manager->snapshot().encProjBatchReusable, nullptr);
    EXPECT_EQ(manager->snapshot().encProjBatchReusable->shape(), (std::vector<std::size_t>{1, 4, 640}));
}

TEST(MultilingualSpeculativeDecoding, AHitIsDrainedAndTheNextWindowStartsAfterIt) {
    ScriptedNemotronMultilingualModels models(speculativeOptions({{6, {1}}}));
    auto manager = boundManager(models);
    decodeFrames(*manager, 10);
    // The second window covers 4 to 7 and hits at its third row, frame 6. Frame 7 was scored
    // before token 1 was known, so it is scored again in a window of its own start.
    EXPECT_EQ(windowStarts(models), (std::vector<double>{0, 4, 7}));
    const auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.accumulatedTokenIds, std::vector<std::int64_t>{1});
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[0].startTime, 6 * 0.08);
    EXPECT_EQ(snapshot.lastToken, 1);
    // The drain's one step at frame 6 picked the blank.
    ASSERT_EQ(models.calls(Stage::joint).size(), 1u);
    EXPECT_EQ(models.calls(Stage::joint)[0].inputs.at("encoder").values[0], 6.0);
    // Three windows take a step each and the drain takes one more.
    EXPECT_EQ(models.calls(Stage::decoder).size(), 4u);
    EXPECT_EQ(manager->specWindowsTotal(), 3);
    EXPECT_EQ(manager->specWindowsAllBlank(), 2);
    EXPECT_EQ(manager->specWindowsHitNonBlank(), 1);
    // The hit window's states were kept, the drain's blank step's were not.
    EXPECT_EQ(snapshot.hState->number(0), 1.0);
}

TEST(MultilingualSpeculativeDecoding, AFrameThatAlwaysEmitsGivesTenTokens) {
    // The script offers 12 tokens, more than the limit of ten per frame, so the limit ends the
    // frame and not a blank.
    ScriptedNemotronMultilingualModels models(speculativeOptions({{2, std::vector<std::int64_t>(12, 1)}}));
    auto manager = boundManager(models);
    decodeFrames(*manager, 10);
    const auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.accumulatedTokenIds, std::vector<std::int64_t>(10, 1));
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[9].startTime, 2 * 0.08);
    // The window supplies the first token and the joint the other nine; at the limit no further
    // step is made to look for a blank.
    EXPECT_EQ(models.calls(Stage::joint).size(), 9u);
    EXPECT_EQ(windowStarts(models), (std::vector<double>{0, 3, 7}));
}

TEST(MultilingualSpeculativeDecoding, HalfPrecisionAndStridedInputsPickWhatFullPrecisionPicks) {
    // Windows start at 0, 2, 6 and 7: hits at frames 1, 6 and 9 cut three of them short, and the
    // one from 2 to 5 is all blank.
    const Script script{{1, {2}}, {6, {1, 3}}, {9, {3}}};
    ScriptedNemotronMultilingualModels plainModels(speculativeOptions(script));
    auto plain = boundManager(plainModels);
    decodeFrames(*plain, 10);

    auto options = speculativeOptions(script);
    options.batchedLogitsType = MultiArrayDataType::float16;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    // [1, 10, 640] float16, laid out feature-major: element (0, t, j) at j × 10 + t.
    auto storage = MultiArray::make({1, 640, 10}, MultiArrayDataType::float16);
    for (std::size_t t = 0; t < 10; ++t) {
        // Feature 0 holds the frame number and features 1 and 2 hold 1, so the view has the same
        // content as the plain run's projection.
        storage->setNumber(t, static_cast<double>(t));
        storage->setNumber(10 + t, 1);
        storage->setNumber(20 + t, 1);
    }
    // The strides step 1 per frame and 10 per feature. Code that copied 640 neighbouring elements
    // as one row would mix frames, so rows have to be gathered through the strides.
    auto strided = MultiArray::view(*storage, 0, {1, 10, 640}, {6400, 1, 10});
    manager->decodeEncodedChunk(encodedFrames(4, frameRange(10)), strided);

    EXPECT_EQ(plain->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{2, 1, 3, 3}));
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, plain->snapshot().accumulatedTokenIds);
    EXPECT_EQ(manager->snapshot().accumulatedTokenTimings, plain->snapshot().accumulatedTokenTimings);
    EXPECT_EQ(windowStarts(models), windowStarts(plainModels));
    // Window 1 starts at frame 2 and has four real rows, so this compares a full gathered window
    // with a directly copied one.
    EXPECT_EQ(models.calls(Stage::jointNoEncProjBatched)[1].inputs.at("encoder_proj").values,
              plainModels.calls(Stage::jointNoEncProjBatched)[1].inputs.at("encoder_proj").values);

    // Here the half precision projection is not a strided view, which separates the element type
    // from the layout.
    ScriptedNemotronMultilingualModels halfModels(options);
    auto half = boundManager(halfModels);
    decodeFrames(*half, 10, MultiArrayDataType::float16);
    EXPECT_EQ(half->snapshot().accumulatedTokenIds, plain->snapshot().accumulatedTokenIds);
}

TEST(MultilingualSpeculativeDecoding, ABoostOverTheBlankMakesAHitWindowAndIsTraced) {
    const auto result = runInFreshProcess({{"SONQUA_BIAS_LOG", "1"}});
    // The launching process checks the child's error output for the trace; the child, which has
    // the variable set, gets no result and does the decoding below.
    if (result) {
        EXPECT_NE(result->error.find("bias-flip: '<blank>'(4.0) -> '\u2581ne'(0.0)\n"), std::string::npos)
            << result->error;
        return;
    }
    auto options = speculativeOptions({});
    // The blank scores 4 and the other pieces 0, a lead small enough for the vocabulary's boost on
    // the first piece of the term to overcome. The trace shows the scores before the boost, hence
    // 4.0 and 0.0.
    options.chosenLogit = 4.0f;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    decodeFrames(*manager, 1);
    EXPECT_EQ(manager->specWindowsHitNonBlank(), 1);
    EXPECT_EQ(manager->specWindowsAllBlank(), 0);
    ASSERT_FALSE(manager->snapshot().accumulatedTokenIds.empty());
    // Only the first token is pinned down, since the boost may go on to affect the drain's later
    // picks.
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds[0], 2);
}

TEST(MultilingualSpeculativeDecoding, WithoutABiasNoRowBeatsTheBlank) {
    auto options = speculativeOptions({});
    // The same low score as in the boosted case, so the vocabulary alone accounts for the
    // different outcome.
    options.chosenLogit = 4.0f;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    decodeFrames(*manager, 1);
    EXPECT_EQ(manager->specWindowsAllBlank(), 1);
    EXPECT_TRUE(manager->snapshot().accumulatedTokenIds.empty());
}

TEST(MultilingualSpeculativeDecoding, ABiasedDrainTakesTheBareStagesOverTheArgmaxStage) {
    ScriptedNemotronMultilingualModels models(
        speculativeOptions({{1, {1, 3}}}, {Stage::joint, Stage::decoderJointArgmax}));
    auto manager = boundManager(models);
    // The argmax stage returns a chosen id and no scores to add a boost to. With a bias set, the
    // drain therefore turns to the joint's logits.
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    ASSERT_TRUE(manager->snapshot().hasVocabularyBias);
    decodeFrames(*manager, 4);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 3}));
    EXPECT_TRUE(models.calls(Stage::decoderJointArgmax).empty());
    // The window finds token 1, the first drain step finds 3 and the second finds the blank.
    EXPECT_EQ(models.calls(Stage::joint).size(), 2u);
}

TEST(MultilingualSpeculativeDecoding, WithoutAJointTheDrainUsesTheArgmaxStage) {
    ScriptedNemotronMultilingualModels models(speculativeOptions({{1, {1, 3}}}, {Stage::decoderJointArgmax}));
    auto manager = boundManager(models);
    // A bias is set, but no stage here gives the drain logits, so it accepts the argmax stage's
    // unboosted pick instead of failing.
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    decodeFrames(*manager, 4);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(models.calls(Stage::decoderJointArgmax).size(), 2u);
}

TEST(MultilingualSpeculativeDecoding, TheProjectedStageDrainsFirstThenTheFusedOne) {
    {
        ScriptedNemotronMultilingualModels models(
            speculativeOptions({{1, {1, 3}}}, {Stage::decoderJointNoEncProj, Stage::decoderJoint}));
        auto manager = boundManager(models);
        decodeFrames(*manager, 4);
        EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(models.calls(Stage::decoderJointNoEncProj).size(), 2u);
        EXPECT_TRUE(models.calls(Stage::decoderJoint).empty());
    }
    ScriptedNemotronMultilingualModels models(
        speculativeOptions({{1, {1, 3}}}, {Stage::decoderJointArgmax, Stage::decoderJoint}));
    auto manager = boundManager(models);
    decodeFrames(*manager, 4);
    EXPECT_EQ(models.calls(Stage::decoderJointArgmax).size(), 2u);
    // Setting a vocabulary between chunks changes the drain stage for the next one: the fused
    // stage returns logits, so it takes over from the argmax stage.
    manager->setCustomVocabulary({CustomVocabularyTerm("Nemotron")});
    decodeFrames(*manager, 4);
    EXPECT_EQ(models.calls(Stage::decoderJoint).size(), 2u);
    // Both chunks use the same frame numbers and so the same script; the ids add up over chunks.
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 3, 1, 3}));
}

std::string failureOf(std::set<Stage> drainStages, Stage omittingStage, std::string output) {
    // The hit at frame 0 makes the first window need a drain, so an output missing from any of the
    // drain stages is reached.
    auto options = speculativeOptions({{0, {1, 3}}}, std::move(drainStages));
    options.omittedOutputs[omittingStage] = {std::move(output)};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    const std::string message = asrErrorMessage([&] { decodeFrames(*manager, 4); });
    // The failed chunk leaves no tokens; the windows it ran stay counted.
    EXPECT_TRUE(manager->snapshot().accumulatedTokenIds.empty()) << message;
    // Token 1 was already found when a drain fails, yet neither it nor the chunk count is stored.
    EXPECT_EQ(manager->snapshot().processedChunks, 0) << message;
    return message;
}

TEST(MultilingualSpeculativeDecoding, MissingOutputsFailWithTheStagesMessage) {
    // The first two outputs are missing from the window itself, before a token is picked; the
    // others fail in the drain, with one stage offered at a time so that the message identifies
    // it.
    EXPECT_EQ(failureOf({Stage::joint}, Stage::decoder, "decoder_out"),
              "ASR processing failed: Speculative decoder failed");
    EXPECT_EQ(failureOf({Stage::joint}, Stage::jointNoEncProjBatched, "logits"),
              "ASR processing failed: Speculative joint_noencproj_batched failed");
    EXPECT_EQ(failureOf({Stage::joint}, Stage::joint, "logits"), "ASR processing failed: Drain joint failed");
    EXPECT_EQ(failureOf({Stage::decoderJointArgmax}, Stage::decoderJointArgmax, "token_id"),
              "ASR processing failed: Drain B2 failed");
    EXPECT_EQ(failureOf({Stage::decoderJoint}, Stage::decoderJoint, "logits"),
              "ASR processing failed: Drain B1 failed");
    EXPECT_EQ(failureOf({Stage::decoderJointNoEncProj}, Stage::decoderJointNoEncProj, "h_out"),
              "ASR processing failed: Drain B3+B1 failed");
}

TEST(MultilingualSpeculativeDecoding, BatchedLogitsWithFewerRowsThanTheWindowFail) {
    auto options = speculativeOptions({{0, {1}}});
    // Two rows cannot score a window of four, so the result is refused like missing logits. The
    // refusal comes before the window is counted.
    options.batchedLogitsRows = 2;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    EXPECT_EQ(asrErrorMessage([&] { decodeFrames(*manager, 4); }),
              "ASR processing failed: Speculative joint_noencproj_batched failed");
    EXPECT_EQ(manager->specWindowsTotal(), 0);
}

TEST(MultilingualSpeculativeDecoding, AHitWindowStaysCountedWhenItsDrainFails) {
    // Window 0 is all blank and window 4 hits at its second row, frame 5, before the joint fails.
    // That gives two windows, one blank and one hit.
    auto options = speculativeOptions({{5, {1, 3}}});
    options.omittedOutputs[Stage::joint] = {"logits"};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    EXPECT_EQ(asrErrorMessage([&] { decodeFrames(*manager, 8); }),
              "ASR processing failed: Drain joint failed");
    EXPECT_EQ(manager->specWindowsTotal(), 2);
    EXPECT_EQ(manager->specWindowsAllBlank(), 1);
    EXPECT_EQ(manager->specWindowsHitNonBlank(), 1);
    // The hit's own token was known before the drain failed, but no timing for it is left behind.
    EXPECT_TRUE(manager->snapshot().accumulatedTokenTimings.empty());
}

} // namespace
