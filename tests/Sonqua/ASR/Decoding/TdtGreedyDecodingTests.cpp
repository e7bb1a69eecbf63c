/*
 * Runs whole decoding passes against scripted networks and compares both the outcome and the way
 * it was reached. A test places tokens on frames of a signal, decodes it, then looks at the
 * hypothesis, at the recorded decoder targets and joint frames, and at the state left for the next
 * window. That state lives in the recognizer and carries over between passes, so a test that needs
 * a fresh start builds a new recognizer. Passing `{}` decodes a window that others follow, while
 * leaving the options out decodes the last one.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Recognition/WordTiming.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/ScriptedRecognizer.h"

namespace {

using sonqua::ASRConfig;
using sonqua::AsrModelVersion;
using sonqua::Language;
using sonqua::TdtDecodingOptions;
using sonqua::WordTiming;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedRecognizer;
using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;
using Frames = std::vector<std::int64_t>;

constexpr int blank = 8192;
// One second of audio: 13 encoder frames (the last one partly filled).
constexpr std::size_t oneSecond = 16000;

// Both ends are included, so range(8, 12) gives five frames; a first frame beyond the last gives
// an empty list.
Frames range(std::int64_t first, std::int64_t last) {
    Frames frames;
    for (std::int64_t f = first; f <= last; ++f)
        frames.push_back(f);
    return frames;
}

Frames concat(std::initializer_list<Frames> parts) {
    Frames all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

ASRConfig withTdt(int maxSymbolsPerStep, int maxTokensPerChunk = 150) {
    ASRConfig config;
    config.tdtConfig.maxSymbolsPerStep = maxSymbolsPerStep;
    config.tdtConfig.maxTokensPerChunk = maxTokensPerChunk;
    return config;
}

// "▁hel" "lo" "▁world" "." at frames 2, 3, 6 and 7; "lo" lasts two frames.
ScriptedTdtSignal helloWorld() {
    // The arguments are frame, token id, duration class and confidence.
    ScriptedTdtSignal signal(oneSecond);
    signal.token(2, 1, 1, 0.9f).token(3, 2, 2, 0.8f).token(6, 3, 1, 0.7f).token(7, 4, 1, 0.6f);
    return signal;
}

TEST(TdtGreedyDecodingTest, AScriptedRecordingDecodesToItsTextConfidenceAndTimings) {
    struct Layout {
        bool timeMajorEncoder;
        bool timeMajorProjection;
    };
    for (const Layout layout : {Layout{false, false}, Layout{true, true}}) {
        ScriptedTdtModels::Options options;
        options.timeMajorEncoder = layout.timeMajorEncoder;
        options.timeMajorProjection = layout.timeMajorProjection;
        ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);

        const auto pass = recognizer.decode(helloWorld());
        const auto& hypothesis = pass.hypothesis;
        EXPECT_EQ(pass.encoderSequenceLength, 13);
        EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(hypothesis.timestamps, (Frames{2, 3, 6, 7}));
        EXPECT_EQ(hypothesis.tokenDurations, (Frames{1, 2, 1, 1}));
        EXPECT_EQ(hypothesis.tokenConfidences, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}));
        // The score is the plain sum of the token confidences. It is compared with a tolerance
        // because float addition rounds, whereas the single values above must match exactly.
        EXPECT_FLOAT_EQ(hypothesis.score, 0.9f + 0.8f + 0.7f + 0.6f);
        EXPECT_EQ(hypothesis.lastToken, 4);

        // Priming on the blank, then once per token. The joint walks the frames, skips frame 4
        // behind the two-frame "lo", and the flush cycles through frames 12, 12, 11.
        EXPECT_EQ(recognizer.models.decoderTargets(), (std::vector<int>{blank, 1, 2, 3, 4}));
        EXPECT_EQ(recognizer.models.jointFrames(),
                  concat({{0, 1, 2, 3, 5, 6, 7}, range(8, 12), {12, 12, 11, 12, 12}}));

        const auto result = recognizer.result(hypothesis);
        EXPECT_EQ(result.text, "hello world.");
        EXPECT_FLOAT_EQ(result.confidence, (0.9f + 0.8f + 0.7f + 0.6f) / 4);
        ASSERT_EQ(result.tokenTimings->size(), 4u);
        const auto& timings = *result.tokenTimings;
        EXPECT_EQ(timings[0].token, " hel");
        EXPECT_EQ(timings[3].token, ".");
        // A frame lasts 0.08 s and timings start one frame before the timestamp: the token at
        // frame 2 starts at 0.08 s. The second token has timestamp 3 and duration 2, so it runs
        // from 0.16 s to 0.32 s.
        EXPECT_DOUBLE_EQ(timings[0].startTime, 1 * 0.08);
        EXPECT_DOUBLE_EQ(timings[1].endTime, 2 * 0.08 + 2 * 0.08);
        // A leading space opens a new word, so "lo" joins " hel" and the full stop joins "world".
        // The second word therefore ends with the stop, at 0.56 s.
        EXPECT_EQ(sonqua::buildWordTimings(timings),
                  (std::vector<WordTiming>{{"hello", 1 * 0.08, 2 * 0.08 + 2 * 0.08},
                                           {"world.", 5 * 0.08, 6 * 0.08 + 0.08}}));

        // The last window closes the state; its final token is punctuation.
        EXPECT_EQ(recognizer.state.lastToken, 4);
        EXPECT_FALSE(recognizer.state.predictorOutput);
        EXPECT_FALSE(recognizer.state.timeJump);
    }
}

TEST(TdtGreedyDecodingTest, WhereDecodingStarts) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> timeJump;
        std::int64_t contextFrameAdjustment;
        std::optional<std::int64_t> initialTimeIndexOverride;
        std::int64_t firstFrame;
    };
    // The start is the carried jump plus the adjustment, floored at 0: 4 + 2 = 6, while 3 - 5
    // gives 0. Without a jump the adjustment stands alone. A jump of 0 with no adjustment is the
    // exception and starts at 25. An override beats them all, hence 7.
    const Case cases[] = {
        {"fresh state, adjustment 12", std::nullopt, 12, std::nullopt, 12},
        {"carried jump 0, adjustment 0", 0, 0, std::nullopt, 25},
        {"carried jump 3, adjustment -5", 3, -5, std::nullopt, 0},
        {"carried jump 4, adjustment 2", 4, 2, std::nullopt, 6},
        {"override", 3, -5, 7, 7},
    };
    for (const Case& c : cases) {
        ScriptedRecognizer recognizer;
        recognizer.state.timeJump = c.timeJump;
        // Silence over a whole window: 188 frames of blanks.
        const ScriptedTdtSignal silence(ScriptedRecognizer::windowSamples);
        const auto pass =
            recognizer.decode(silence, {.contextFrameAdjustment = c.contextFrameAdjustment,
                                        .initialTimeIndexOverride = c.initialTimeIndexOverride});
        EXPECT_TRUE(pass.hypothesis.ySequence.empty()) << c.name;
        EXPECT_EQ(recognizer.models.jointFrames(), range(c.firstFrame, 187)) << c.name;
        // The single call is the priming run; a blank does not advance the prediction network, so
        // its output is reused for every frame.
        EXPECT_EQ(recognizer.models.decoderCalls(), 1u) << c.name;
        EXPECT_EQ(recognizer.state.timeJump, 0) << c.name;
    }
}

TEST(TdtGreedyDecodingTest, AWindowOfBlanksPrimesOnceAndHandsOnItsTimeJump) {
    ScriptedRecognizer recognizer;
    const ScriptedTdtSignal silence(ScriptedRecognizer::windowSamples);
    recognizer.decode(silence, {});
    EXPECT_EQ(recognizer.models.decoderTargets(), std::vector<int>{blank});
    EXPECT_EQ(recognizer.models.jointFrames(), range(0, 187));
    EXPECT_EQ(recognizer.state.timeJump, 0);
    ASSERT_TRUE(recognizer.state.predictorOutput);

    // The next window continues at frame 25 with the stored projection: no network run.
    recognizer.models.clearRecords();
    recognizer.decode(silence, {});
    EXPECT_EQ(recognizer.models.decoderCalls(), 0u);
    EXPECT_EQ(recognizer.models.jointFrames(), range(25, 187));
}

TEST(TdtGreedyDecodingTest, TooFewFramesOrAStartPastTheEndLeaveTheStateAlone) {
    struct Case {
        const char* name;
        std::size_t samples;
        std::optional<std::int64_t> initialTimeIndexOverride;
    };
    const Case cases[] = {
        {"one encoder frame", 1280, std::nullopt},
        {"start at the effective frame count", oneSecond, 13},
    };
    for (const Case& c : cases) {
        ScriptedRecognizer recognizer;
        // The signal spans at least three frames even when only one is declared, and carries a
        // token at frame 0. An empty result in the first case thus comes from the declared length,
        // not from silence.
        ScriptedTdtSignal signal(std::max<std::size_t>(c.samples, 1280 * 3));
        signal.token(0, 1);
        std::vector<float> window = signal.samples();
        window.resize(ScriptedRecognizer::windowSamples, 0.0f);
        const auto pass = recognizer.manager.executeMLInferenceWithTimings(
            window, static_cast<std::int64_t>(c.samples), std::nullopt, recognizer.state,
            {.initialTimeIndexOverride = c.initialTimeIndexOverride});
        EXPECT_TRUE(pass.hypothesis.ySequence.empty()) << c.name;
        EXPECT_FALSE(pass.hypothesis.lastToken) << c.name;
        EXPECT_EQ(recognizer.models.decoderCalls() + recognizer.models.jointCalls(), 0u) << c.name;
        // The jump stays unset rather than becoming 0: with no adjustment, a 0 would make the next
        // pass start at 25 instead of at the beginning.
        EXPECT_FALSE(recognizer.state.timeJump) << c.name;
        EXPECT_FALSE(recognizer.state.predictorOutput) << c.name;
    }
}

TEST(TdtGreedyDecodingTest, ATokenWhoseAdvanceReachesTheEndIsNotRecorded) {
    // Frame 11 of 13 is the last but one; a token there that lasts two frames would reach frame 13.
    ScriptedRecognizer lasting;
    ScriptedTdtSignal signal(oneSecond);
    // 11 + 2 = 13 equals the frame count, and reaching it is enough to drop the token.
    signal.token(11, 1, 2);
    const auto pass = lasting.decode(signal, {});
    EXPECT_TRUE(pass.hypothesis.ySequence.empty());
    EXPECT_EQ(lasting.state.timeJump, 0);

    // Without duration it is recorded, and the joint looks at frame 11 again.
    ScriptedRecognizer instant;
    ScriptedTdtSignal zero(oneSecond);
    zero.token(11, 1, 0);
    const auto recorded = instant.decode(zero, {});
    EXPECT_EQ(recorded.hypothesis.ySequence, std::vector<int>{1});
    EXPECT_EQ(recorded.hypothesis.timestamps, Frames{11});
    EXPECT_EQ(recorded.hypothesis.tokenDurations, Frames{0});
    EXPECT_EQ(instant.models.jointFrames(), concat({range(0, 11), {11, 12}}));
}

TEST(TdtGreedyDecodingTest, TokensPerFrameAndTheirLimit) {
    struct Case {
        const char* name;
        int maxSymbolsPerStep;
        std::vector<std::pair<std::int64_t, int>> tokens; // frame, duration class
        Frames timestamps;
        Frames durations;
        Frames jointFrames;
    };
    // With limit 2, the second token at frame 5 moves the index to 6 and the limit pushes it to 7,
    // so frame 6 is never read. With limit 1, the token at 5 leads to 7 and the one at 9 to 11. In
    // the last case the count starts again on each new frame, so no frame is skipped.
    const Case cases[] = {
        // The second zero-duration token at one frame moves on by one frame.
        {"two instant tokens",
         10,
         {{5, 0}, {5, 0}},
         {5, 5},
         {0, 1},
         concat({range(0, 5), {5}, range(6, 12)})},
        // Reaching the limit forces the time index one further frame on.
        {"limit 2", 2, {{5, 0}, {5, 0}}, {5, 5}, {0, 1}, concat({range(0, 5), {5}, range(7, 12)})},
        // With a limit of 1 every recorded token forces one extra frame.
        {"limit 1", 1, {{5, 1}, {9, 1}}, {5, 9}, {1, 1}, concat({range(0, 5), range(7, 9), {11, 12}})},
        {"limit 2, tokens on new frames", 2, {{5, 1}, {9, 1}}, {5, 9}, {1, 1}, range(0, 12)},
    };
    for (const Case& c : cases) {
        ScriptedRecognizer recognizer(AsrModelVersion::ultra, {}, withTdt(c.maxSymbolsPerStep));
        ScriptedTdtSignal signal(oneSecond);
        int id = 1;
        for (const auto& [frame, durationClass] : c.tokens)
            signal.token(frame, id++, durationClass);
        const auto pass = recognizer.decode(signal, {});
        EXPECT_EQ(pass.hypothesis.timestamps, c.timestamps) << c.name;
        // Durations leave out the frame forced by the limit: the tokens with limit 1 move the
        // index by two frames but are recorded with 1.
        EXPECT_EQ(pass.hypothesis.tokenDurations, c.durations) << c.name;
        EXPECT_EQ(recognizer.models.jointFrames(), c.jointFrames) << c.name;
    }
}

TEST(TdtGreedyDecodingTest, BlankDurationsAdvanceAtLeastOneFrame) {
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(oneSecond);
    // A blank of duration 0 would keep the loop on frame 3 forever, as it changes neither the
    // frame nor the predictor; it moves on to 4 instead. The blank at 5 goes to 5 + 3 = 8.
    signal.blankDuration(3, 0).blankDuration(5, 3);
    recognizer.decode(signal, {});
    EXPECT_EQ(recognizer.models.jointFrames(), concat({range(0, 5), range(8, 12)}));
}

TEST(TdtGreedyDecodingTest, TheTokenCapCountsSuppressedTokensToo) {
    // A token on every frame of a whole window: 187 would be recorded without the cap.
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(ScriptedRecognizer::windowSamples);
    for (std::int64_t frame = 0; frame < 188; ++frame)
        signal.token(frame, 1 + static_cast<int>(frame % 3));
    // With no global offset, frames 0 to 9 fall before the emission start. They use up 10 of the
    // 150 allowed tokens, which leaves 140 for frames 10 to 149.
    const auto pass = recognizer.decode(signal, {.emitTokensAfterGlobalFrame = 10});
    EXPECT_EQ(pass.hypothesis.suppressedTokens.size(), 10u);
    EXPECT_EQ(pass.hypothesis.ySequence.size(), 140u);
    EXPECT_EQ(pass.hypothesis.timestamps.back(), 149);
    // The 151st token, at frame 150, advanced the index to 151 before the cap ended the loop.
    EXPECT_EQ(recognizer.state.timeJump, 151 - 188);
}

TEST(TdtGreedyDecodingTest, APassLongerThanAWindowMayRecordAsManyTokensPerFrame) {
    // A token on every frame of 30 s, 375 frames: the cap of 150 for a window's 188 frames becomes 300.
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(2 * ScriptedRecognizer::windowSamples);
    for (std::int64_t frame = 0; frame < 375; ++frame) {
        signal.token(frame, 1 + static_cast<int>(frame % 3));
    }
    const auto pass = recognizer.decode(signal, {});
    EXPECT_EQ(pass.hypothesis.ySequence.size(), 300u);
    EXPECT_EQ(pass.hypothesis.timestamps.back(), 299);
}

TEST(TdtGreedyDecodingTest, TokensBeforeTheEmissionStartAreSuppressed) {
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(oneSecond);
    // Frame 12 gets no token because one there would reach the end and go unrecorded. The same id
    // on each frame shows that repeats are kept apart, and the rising confidence lets the score
    // tell which frames were counted.
    for (std::int64_t frame = 0; frame < 12; ++frame)
        signal.token(frame, 1, 1, 0.5f + 0.01f * static_cast<float>(frame));
    // Offset 90 turns frames 0 to 11 into 90 to 101. The emission start is inclusive, so 100 and
    // 101 are kept and the ten before them are suppressed.
    const auto pass = recognizer.decode(signal, {.globalFrameOffset = 90, .emitTokensAfterGlobalFrame = 100});
    const auto& hypothesis = pass.hypothesis;
    EXPECT_EQ(hypothesis.suppressedTimestamps, range(90, 99));
    EXPECT_EQ(hypothesis.suppressedTokens.size(), 10u);
    EXPECT_EQ(hypothesis.timestamps, (Frames{100, 101}));
    EXPECT_FLOAT_EQ(hypothesis.score, (0.5f + 0.01f * 10) + (0.5f + 0.01f * 11));
    EXPECT_EQ(hypothesis.lastToken, 1);
}

TEST(TdtGreedyDecodingTest, TheLastWindowFlushesTokensThatRanPastTheEnd) {
    // 13 readable encoder frames of which the decoder walks 10 (L = 9). A token at frame 8
    // lasting three frames ends the main loop at frame 11 unrecorded.
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(oneSecond);
    signal.token(8, 6, 3, 0.75f);
    std::vector<float> window = signal.samples();
    window.resize(ScriptedRecognizer::windowSamples, 0.0f);
    // The sample count gives 13 readable frames and the next argument limits the walk to 10, so 8
    // + 3 = 11 is past the end but still readable by the flush.
    const auto pass = recognizer.manager.executeMLInferenceWithTimings(
        window, oneSecond, 10, recognizer.state, {.isLastChunk = true, .globalFrameOffset = 100});
    EXPECT_EQ(pass.hypothesis.ySequence, std::vector<int>{6});
    // Offset 100 plus 9, the last frame walked, although the token came up when the joint read
    // frame 8.
    EXPECT_EQ(pass.hypothesis.timestamps, Frames{109});
    // The mapped duration, not an advance.
    EXPECT_EQ(pass.hypothesis.tokenDurations, Frames{3});
    // Frames min(C - 1, f), L and E - 2 in turn; five blanks in a row after the token end it.
    EXPECT_EQ(recognizer.models.jointFrames(), concat({range(0, 8), {11, 9, 8, 10, 9, 8, 10, 9}}));
    EXPECT_EQ(recognizer.state.lastToken, 6);
    EXPECT_FALSE(recognizer.state.predictorOutput);
    EXPECT_FALSE(recognizer.state.timeJump);
}

TEST(TdtGreedyDecodingTest, TheStateKeepsTheLastProjectionUnlessTheLastTokenIsPunctuation) {
    struct Case {
        int lastToken;
        bool keepsProjection;
    };
    // Token 4 is the full stop. Dropping the projection after it makes the next pass run the
    // network on the last token again, as the next test shows for a state without one.
    for (const Case c : {Case{2, true}, Case{4, false}, Case{12, false}}) {
        ScriptedRecognizer recognizer;
        ScriptedTdtSignal signal(oneSecond);
        signal.token(2, 1).token(4, c.lastToken);
        recognizer.decode(signal, {});
        EXPECT_EQ(recognizer.state.lastToken, c.lastToken);
        EXPECT_EQ(recognizer.state.predictorOutput != nullptr, c.keepsProjection) << c.lastToken;
        EXPECT_EQ(recognizer.state.timeJump, 0);
    }
}

TEST(TdtGreedyDecodingTest, ACarriedStateWithoutProjectionRunsTheNetworkOnceOnItsLastToken) {
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(oneSecond);
    signal.token(2, 5);
    recognizer.decode(signal, {});
    auto snapshot = sonqua::TdtDecoderState::snapshot(recognizer.state);
    ASSERT_FALSE(snapshot.predictorOutput);

    recognizer.models.clearRecords();
    const ScriptedTdtSignal silence(oneSecond);
    // The carried jump is 0, which would start at frame 25, past the 13 frames here, and no
    // network would run. The override brings the start back to frame 0.
    recognizer.manager.executeMLInferenceWithTimings(silence.samples(), std::nullopt, std::nullopt, snapshot,
                                                     {.initialTimeIndexOverride = 0});
    EXPECT_EQ(recognizer.models.decoderTargets(), std::vector<int>{5});
    EXPECT_EQ(snapshot.lastToken, 5);
}

TEST(TdtGreedyDecodingTest, FrenchRedirectsEnglishBlocklistTokensToTheBestLatinCandidate) {
    ScriptedTdtModels::Options options;
    options.topK = 4;
    // 506 is on the English blocklist; the blank is no candidate; "▁le" is the best left.
    options.topKCandidates[506] = {{506, 5.0f}, {blank, 4.5f}, {10, 4.0f}, {11, 3.0f}};
    ScriptedTdtSignal signal(oneSecond);
    signal.token(2, 506, 1, 0.9f).token(4, 3, 1, 0.8f);

    ScriptedRecognizer french(AsrModelVersion::ultra, options);
    const auto pass = french.decode(signal, {.isLastChunk = true, .language = Language::french});
    EXPECT_EQ(pass.hypothesis.ySequence, (std::vector<int>{10, 3}));
    // Softmax over all four candidates with the top score subtracted: 0.368 / 2.110, about 0.174.
    // The blank cannot be chosen but still counts in the sum. A redirected token takes this share
    // as its confidence instead of the scripted 0.9.
    const float share = std::exp(4.0f - 5.0f) /
                        (1.0f + std::exp(4.5f - 5.0f) + std::exp(4.0f - 5.0f) + std::exp(3.0f - 5.0f));
    EXPECT_FLOAT_EQ(pass.hypothesis.tokenConfidences[0], share);
    EXPECT_FLOAT_EQ(pass.hypothesis.tokenConfidences[1], 0.8f);

    ScriptedRecognizer unhinted(AsrModelVersion::ultra, options);
    // The same candidates without a language leave 506 in place, so the hint is what switches the
    // redirect on.
    EXPECT_EQ(unhinted.decode(signal).hypothesis.ySequence, (std::vector<int>{506, 3}));
}

TEST(TdtGreedyDecodingTest, TheScriptFilterKeepsTokensInTheLanguagesScript) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> candidates;
        int token;
        float confidence;
    };
    // The third term is for the slot that two candidates leave open when topK is 3; at e^-105 it
    // adds practically nothing, and the share is 0.368 / 1.368, about 0.269.
    const float cyrillicShare = std::exp(4.0f - 5.0f) / (1.0f + std::exp(4.0f - 5.0f) + std::exp(-105.0f));
    // When no candidate fits the script, the original token stays with its own confidence, 0.9,
    // rather than being dropped.
    const Case cases[] = {
        {"a Cyrillic candidate", {{3, 5.0f}, {9, 4.0f}}, 9, cyrillicShare},
        {"no Cyrillic candidate", {{3, 5.0f}, {1, 4.0f}}, 3, 0.9f},
    };
    for (const Case& c : cases) {
        ScriptedTdtModels::Options options;
        options.topK = 3;
        options.topKCandidates[3] = c.candidates;
        ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);
        ScriptedTdtSignal signal(oneSecond);
        signal.token(2, 3, 1, 0.9f);
        const auto pass = recognizer.decode(signal, {.isLastChunk = true, .language = Language::russian});
        ASSERT_EQ(pass.hypothesis.ySequence.size(), 1u) << c.name;
        EXPECT_EQ(pass.hypothesis.ySequence[0], c.token) << c.name;
        EXPECT_FLOAT_EQ(pass.hypothesis.tokenConfidences[0], c.confidence) << c.name;
    }
}

TEST(TdtGreedyDecodingTest, EveryModelVersionDecodesWithItsOwnBlankAndHiddenSize) {
    struct Case {
        AsrModelVersion version;
        const char* ignoredHint; // logged when a language hint is given
    };
    // A null entry means the version applies the hint; the others log one message and decode as if
    // no hint were given.
    const Case cases[] = {
        {AsrModelVersion::v3, nullptr},
        {AsrModelVersion::redux, nullptr},
        {AsrModelVersion::ultra, nullptr},
        {AsrModelVersion::v2,
         "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded "
         "model is v2."},
        {AsrModelVersion::tdtCtc110m,
         "Ignoring `language` hint: script filtering requires the v3 joint decoder; "
         "loaded model is tdtCtc110m."},
        {AsrModelVersion::tdtJa, "Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports "
                                 "Latin/Cyrillic only; Japanese output is always kept."},
    };
    for (const Case& c : cases) {
        // A joint with top-K outputs that would turn the Latin tokens into Cyrillic ones.
        ScriptedTdtModels::Options options;
        options.topK = 2;
        options.topKCandidates[3] = {{3, 5.0f}, {9, 4.0f}};
        ScriptedRecognizer recognizer(c.version, options);
        RecognizerLog log("ASR");
        const auto pass =
            recognizer.decode(helloWorld(), {.isLastChunk = true, .language = Language::russian});
        // Only id 3 has candidates, so "hello" and the full stop stay and just the second word
        // turns Cyrillic.
        EXPECT_EQ(recognizer.result(pass.hypothesis).text,
                  c.ignoredHint ? "hello world." : "hello \u043C\u0438\u0440.")
            << c.version.name();
        // The first decoder target is the priming run on the blank, so it reveals which blank id
        // the version uses.
        EXPECT_EQ(recognizer.models.decoderTargets().front(), c.version.blankId()) << c.version.name();
        // Comparing the whole list also proves that the message appears once per pass, not once
        // per token.
        EXPECT_EQ(log.messages(),
                  c.ignoredHint ? std::vector<std::string>{c.ignoredHint} : std::vector<std::string>{})
            << c.version.name();
    }
}

} // namespace
