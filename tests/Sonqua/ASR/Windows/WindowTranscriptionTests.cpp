#include "Sonqua/ASR/Windows/WindowTranscription.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <vector>

#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace {

using sonqua::ASRError;
using sonqua::AsrManager;
using sonqua::AsrModelVersion;
using sonqua::TdtDecoderState;
using sonqua::WindowTranscription::ChunkResult;
using sonqua::WindowTranscription::transcribeChunk;
using sonqua::WindowTranscription::transcribeWithState;
using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;
using Frames = std::vector<std::int64_t>;
using Ids = std::vector<int>;

sonqua::Vocabulary streamVocabulary() {
    return {{1, "\u2581it"},       {2, "\u2581the"}, {3, "\u2581wea"},   {4, "ther"},
            {10, "\u2581weather"}, {11, "\u2581is"}, {12, "\u2581fine"}, {13, "."}};
}

// An `ultra` recognizer over the scripted models.
struct Recognizer {
    Recognizer()
        : models(tamsel::testing::scriptedTdtOptions(AsrModelVersion::ultra)),
          manager(sonqua::ASRConfig::defaultConfig(),
                  tamsel::testing::asrModels(models, AsrModelVersion::ultra, streamVocabulary())) {}

    TdtDecoderState freshState() const { return TdtDecoderState::make(2); }

    ScriptedTdtModels models;
    AsrManager manager;
};

// A window of `samples` samples with the tokens (id, window-local frame).
std::vector<float> window(std::size_t samples, const std::vector<std::pair<int, std::int64_t>>& tokens) {
    ScriptedTdtSignal signal(samples);
    for (const auto& [id, frame] : tokens)
        signal.token(frame, id);
    return signal.samples();
}

TEST(WindowTranscriptionTest, OnePassAudioIsCheckedAlignedAndPadded) {
    Recognizer recognizer;
    auto state = recognizer.freshState();
    EXPECT_THROW(transcribeWithState(recognizer.manager, std::vector<float>(4799), state), ASRError);

    struct Case {
        std::size_t samples;
        std::int64_t declaredLength;
    };
    // 239,999 rounds up to 240,640, more than a window, so it is declared as it is.
    for (const Case c :
         {Case{4800, 5120}, Case{1281 * 4, 6400}, Case{239999, 239999}, Case{240000, 240000}}) {
        recognizer.models.clearRecords();
        state = recognizer.freshState();
        const auto result =
            transcribeWithState(recognizer.manager, window(c.samples, {{2, 1}, {12, 3}}), state);
        EXPECT_EQ(recognizer.models.audioLengths(), Frames{c.declaredLength}) << c.samples;
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000) << c.samples;
        EXPECT_EQ(result.text, "the fine") << c.samples;
        ASSERT_TRUE(result.tokenTimings) << c.samples;
        EXPECT_EQ(result.tokenTimings->size(), 2u) << c.samples;
    }

    recognizer.manager.cleanup();
    try {
        transcribeWithState(recognizer.manager, std::vector<float>(4800), state);
        ADD_FAILURE();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
}

TEST(WindowTranscriptionTest, LongAudioGoesToTheLongAudioDriverAndLeavesTheStateAlone) {
    Recognizer recognizer;
    auto state = recognizer.freshState();
    const auto result = transcribeWithState(recognizer.manager, window(240001, {{2, 1}, {12, 150}}), state);
    EXPECT_EQ(result.text, "the fine");
    EXPECT_DOUBLE_EQ(result.duration, 240001.0 / 16000);
    EXPECT_FALSE(state.lastToken);
    // The driver decodes none of the silence after the speech.
    const auto lengths = recognizer.models.audioLengths();
    ASSERT_FALSE(lengths.empty());
    EXPECT_LT(*std::max_element(lengths.begin(), lengths.end()), 200000);
}

TEST(WindowTranscriptionTest, AFirstWindowCarriesTheCallersStateAndReturnsItsTokens) {
    Recognizer recognizer;
    auto state = recognizer.freshState();
    const auto hidden = state.hiddenState;
    const ChunkResult result = transcribeChunk(recognizer.manager, window(1281 * 10, {{1, 2}, {2, 5}}), state,
                                               {}, std::nullopt, 40, false);
    EXPECT_EQ(result, (ChunkResult{{1, 2}, {2, 5}, {0.9f, 0.9f}, result.encoderSequenceLength, 0}));
    EXPECT_EQ(recognizer.models.audioLengths(), Frames{1280 * 11}); // the first window is frame-aligned
    EXPECT_EQ(state.hiddenState, hidden);
    EXPECT_EQ(state.lastToken, 2);
}

TEST(WindowTranscriptionTest, AcceptedTokensWithoutFramesAreComparedByIdOnly) {
    Recognizer recognizer;
    auto state = recognizer.freshState();
    const auto hidden = state.hiddenState;
    const ChunkResult result = transcribeChunk(recognizer.manager, window(48000, {{2, 3}, {10, 6}, {11, 9}}),
                                               state, Ids{1, 2, 10}, std::nullopt, 500, false);
    EXPECT_EQ(state.hiddenState, hidden); // no restart
    EXPECT_EQ(result.tokens, Ids{11});
    EXPECT_EQ(result.timestamps, Frames{9});
    EXPECT_EQ(result.droppedPreviousTokens, 0);
}

TEST(WindowTranscriptionTest, TheDecoderRestartsBeforeTheLastAcceptedWordAndTheSeamIsReconciled) {
    // Accepted "it the wea" at global frames 90, 95, 100; the window starts at global frame 80 and hears
    // "the weather is fine". Decoding restarts fresh and emits from frame 15 (100 − 80 − 5) on, so "the"
    // (an earlier accepted word) is skipped and the cut-off "wea" is taken back for "weather".
    tamsel::testing::RecognizerLog log("ASR");
    Recognizer recognizer;
    auto state = recognizer.freshState();
    const auto hidden = state.hiddenState;
    const Frames accepted{90, 95, 100};
    const ChunkResult result =
        transcribeChunk(recognizer.manager, window(160000, {{1, 10}, {2, 15}, {10, 19}, {11, 26}, {12, 100}}),
                        state, Ids{1, 2, 3}, accepted, 80, false);
    EXPECT_NE(state.hiddenState, hidden);
    EXPECT_EQ(result.tokens, (Ids{10, 11, 12}));
    EXPECT_EQ(result.timestamps, (Frames{19, 26, 100})); // window-local
    EXPECT_EQ(result.droppedPreviousTokens, 1);
    EXPECT_EQ(log.messages().back(),
              "Window seam: dropped 1 trailing previous token(s), 1 leading current token(s)");
    EXPECT_EQ(recognizer.models.audioLengths(), Frames{160000}); // a later window is not aligned

    // One accepted word only: anchored at the last accepted frame, no seam step, and the repeat of the
    // accepted tokens goes with frame tolerance 10.
    auto second = recognizer.freshState();
    const ChunkResult repeat =
        transcribeChunk(recognizer.manager, window(160000, {{2, 10}, {4, 14}, {11, 20}}), second, Ids{2, 4},
                        Frames{90, 94}, 80, false);
    EXPECT_EQ(repeat.tokens, Ids{11});
    EXPECT_EQ(repeat.droppedPreviousTokens, 0);

    // Frames that do not fit the tokens: anchored at the largest, emission from frame 0 when that is early.
    auto third = recognizer.freshState();
    const ChunkResult early = transcribeChunk(recognizer.manager, window(160000, {{11, 1}, {12, 3}}), third,
                                              Ids{2, 4}, Frames{82}, 80, false);
    EXPECT_EQ(early.tokens, (Ids{11, 12}));
}

TEST(WindowTranscriptionTest, AWindowThatDecodesNothingReturnsNothing) {
    Recognizer recognizer;
    auto state = recognizer.freshState();
    const ChunkResult result = transcribeChunk(recognizer.manager, std::vector<float>(160000), state,
                                               Ids{1, 2, 3}, Frames{90, 95, 100}, 80, true);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(result.timestamps.empty());
    EXPECT_EQ(result.droppedPreviousTokens, 0);
}

} // namespace
