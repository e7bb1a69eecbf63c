/*
 * Checks the second decoding pass over stretches of loud audio for which the stream produced no
 * words. As decodeChunk takes audio, it sorts 1280-sample windows into loud and quiet, opens a
 * span on a loud one and closes it after two quiet ones in a row. A closed span with enough loud
 * windows, an acceptable length and no words in its range is decoded again from a fresh state, and
 * any words found are spliced into the transcript. The stream's own state must come back
 * untouched. Tests that depend on the process-wide switches run their bodies through
 * runInFreshProcess.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/FreshProcess.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using sonqua::StreamingNemotronMultilingualAsrManager;
using tamsel::testing::boundManager;
using tamsel::testing::runInFreshProcess;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;
using Script = std::map<std::int64_t, std::vector<std::int64_t>>;

// Rescue on with its default threshold, the speech gate off.
const std::map<std::string, std::optional<std::string>> rescueDefaults{};

// "▁hi" and "▁ok" are words, "?" is not, "<en>" is a language tag.
Options rescueOptions(Script tokens, Script passTokens = {}) {
    // The tokens map is keyed by the stream's absolute frame, so with 7 frames a chunk, key 10
    // falls in the second chunk. The passTokens map is keyed by the second pass's own frames,
    // which start at 0 with the span's audio.
    Options options;
    options.stages = {Stage::encoder, Stage::decoderJoint};
    options.pieces = {{1, "\u2581hi"}, {2, "?"}, {3, "\u2581ok"}, {9, "<en>"}};
    options.langTagTokenIds = {9};
    options.tokens = std::move(tokens);
    options.passTokens = std::move(passTokens);
    return options;
}

// Loud at windows 4 and 5 of the first chunk, quiet after: the span closes at window 7 (the first
// of the second chunk) with the 3 quiet windows before it as pre-roll, so its audio starts at frame 1.
void decodeSpanChunks(StreamingNemotronMultilingualAsrManager& manager,
                      const std::string& first = "qqqqLLq") {
    // Two chunks are needed because one holds 7 windows: the quiet window 6 is only the first of
    // the pair that closes the span, and window 7 arrives with the next chunk.
    manager.decodeChunk(ScriptedNemotronMultilingualModels::windows(first), std::nullopt);
    manager.decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt);
}

// Compares whole messages, so the span length and start frame written in them are checked too.
bool logged(const tamsel::testing::RecognizerLog& log, const std::string& message) {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(MultilingualBlankRescue, ASpanWithoutWordsIsDecodedAgainAndReportsNothingFound) {
    // In the parent this holds the child's result and the test ends here; in the child it is empty
    // and the body runs. The switches are read once per process, so they cannot be changed from
    // inside the body.
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    // Windows 1 to 7 are 7 windows of 0.08 s, which gives the 0.56 s.
    EXPECT_TRUE(logged(log, "Blank-span rescue found no lexical content in a 0.56s span at frame 1"));
    // A span counts as detected once it is sent to the pass, whatever the pass finds; the rescue
    // count rises only when words are recovered.
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager->blankRescueCount(), 0);
    EXPECT_TRUE(manager->snapshot().accumulatedTokenIds.empty());
    // The pass: the span's 8960 samples and a chunk of zeros, from a fresh encoder state.
    const auto encoderCalls = models.calls(Stage::encoder);
    // Two calls are the stream's chunks and two are the pass's.
    ASSERT_EQ(encoderCalls.size(), 4u);
    EXPECT_EQ(encoderCalls[2].inputs.at("cache_len").values[0], 1.0);
    EXPECT_EQ(encoderCalls[3].inputs.at("cache_len").values[0], 2.0);
}

TEST(MultilingualBlankRescue, ASpanClosesOnlyAfterTwoQuietWindowsInARow) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    // Loud, quiet, loud, quiet, quiet: windows 4 to 8, so the span's audio is 8 windows.
    decodeSpanChunks(*manager, "qqqqLqL");
    // The quiet window 5 stands alone, so the loud window 6 keeps the span open and windows 7 and
    // 8 close it. Windows 1 to 8 make 0.64 s.
    EXPECT_TRUE(logged(log, "Blank-span rescue found no lexical content in a 0.64s span at frame 1"));
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
}

TEST(MultilingualBlankRescue, WordsOfTheSecondPassAreSplicedInAtTheSpan) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    // The stream says "hi" and a tag at frame 0; the pass finds "ok" at its frame 7, 0.64 s, past the
    // span's end at frame 6.
    ScriptedNemotronMultilingualModels models(rescueOptions({{0, {1, 9}}}, {{7, {3}}}));
    auto manager = boundManager(models);
    std::vector<std::string> transcripts;
    manager->setPartialCallback([&](const std::string& text) { transcripts.push_back(text); });
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqLLq"), std::nullopt);
    // The first chunk reports "hi" and leaves the span open, so the one further report expected
    // below comes from the rescue.
    ASSERT_EQ(transcripts.size(), 1u);
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt);
    EXPECT_EQ(transcripts.size(), 2u);
    const auto snapshot = manager->snapshot();
    EXPECT_EQ(snapshot.accumulatedTokenIds, (std::vector<std::int64_t>{1, 9, 3}));
    // Three token ids but two timings: the language tag is kept among the ids and gets no timing.
    ASSERT_EQ(snapshot.accumulatedTokenTimings.size(), 2u);
    EXPECT_EQ(snapshot.accumulatedTokenTimings[1].token, "\u2581ok");
    // The pass's frame 7 would be 0.08 + 7 × 0.08 = 0.64 s. The start is held back to the end of
    // the last loud window, 6 × 0.08 = 0.48 s, and the token keeps a length of one frame.
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[1].startTime, 0.48);
    EXPECT_DOUBLE_EQ(snapshot.accumulatedTokenTimings[1].endTime, 0.56);
    EXPECT_TRUE(logged(log, "Blank-span rescue recovered 1 token(s) from a 0.56s span at frame 1"));
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager->blankRescueCount(), 1);
    // Once, with the whole transcript; the pass's own chunk with "ok" reported nothing.
    EXPECT_NE(transcripts.back().find("ok"), std::string::npos) << transcripts.back();
}

TEST(MultilingualBlankRescue, AWordInTheSpansRangeKeepsThePassAwayButPunctuationDoesNot) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    {
        // "hi" at frame 10, 0.80 s: the last instant of the range.
        ScriptedNemotronMultilingualModels models(rescueOptions({{10, {1}}}, {{7, {3}}}));
        auto manager = boundManager(models);
        decodeSpanChunks(*manager);
        // The word check comes before the count, so a span that already has words is neither
        // counted nor decoded again; the two encoder calls are the stream's own.
        EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
        EXPECT_EQ(models.calls(Stage::encoder).size(), 2u);
        EXPECT_EQ(manager->snapshot().accumulatedTokenIds, std::vector<std::int64_t>{1});
    }
    ScriptedNemotronMultilingualModels models(rescueOptions({{10, {2}}}, {{7, {3}}}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager->blankRescueCount(), 1);
    // "ok" at 0.48 s goes before "?" at 0.80 s.
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{3, 2}));
}

// One loud window is too little evidence of speech. The pass is scripted to find a word at once,
// so a pass run by mistake would not go unnoticed.
TEST(MultilingualBlankRescue, ASpanWithOneLoudWindowIsNotDecodedAgain) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(rescueOptions({}, {{0, {3}}}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager, "Lqqqqqq");
    EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
    EXPECT_EQ(models.calls(Stage::encoder).size(), 2u);
    EXPECT_FALSE(manager->snapshot().rescueSpanOpen);
    // The cursor counts every window looked at, 2 chunks of 7, whether or not a span was open.
    EXPECT_EQ(manager->snapshot().rescueFrameCursor, 14);
}

TEST(MultilingualBlankRescue, ASpanLongerThanFifteenSecondsIsGivenUp) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(rescueOptions({}, {{0, {3}}}));
    auto manager = boundManager(models);
    // 28 loud chunks are 196 windows, 250880 samples.
    const auto loudChunk = ScriptedNemotronMultilingualModels::windows("LLLLLLL");
    // At 16000 samples a second this is 15.68 s, just over the limit.
    for (int i = 0; i < 28; ++i) {
        manager->decodeChunk(loudChunk, std::nullopt);
    }
    // Passing the limit does not end the span while the audio stays loud; it is dropped,
    // uncounted, when the quiet chunk closes it.
    EXPECT_TRUE(manager->snapshot().rescueSpanOpen);
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt);
    EXPECT_FALSE(manager->snapshot().rescueSpanOpen);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
    // One call for each of the 29 chunks, so no pass was run.
    EXPECT_EQ(models.calls(Stage::encoder).size(), 29u);
}

// The pass runs on the same manager and uses its caches, counters and decoder state, so all of
// them have to be put back before the next chunk.
TEST(MultilingualBlankRescue, TheSecondPassGivesBackTheStreamsState) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(rescueOptions({{0, {1}}}, {{7, {3}}}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    ASSERT_EQ(manager->blankRescueCount(), 1);
    const auto snapshot = manager->snapshot();
    EXPECT_FALSE(snapshot.inBlankRescue);
    EXPECT_EQ(snapshot.absoluteFrameBase, 14);
    EXPECT_EQ(snapshot.processedChunks, 2);
    EXPECT_EQ(manager->chunkCount(), 2);
    // A fresh length of 1 plus one for each of the stream's two chunks.
    EXPECT_EQ(snapshot.cacheLen->number(0), 3.0);
    // This is the stream's "hi". Had the pass's decoder state been left in place, it would be 3,
    // the pass's "ok".
    EXPECT_EQ(snapshot.lastToken, 1);
    // The stream's one kept step, not the pass's.
    EXPECT_EQ(snapshot.hState->number(0), 1.0);
    EXPECT_EQ(snapshot.rescueFrameCursor, 14);
    // The stream goes on from its own caches.
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt);
    EXPECT_EQ(models.calls(Stage::encoder).back().inputs.at("cache_len").values[0], 3.0);
}

TEST(MultilingualBlankRescue, AFailedSecondPassGivesBackTheStateAndPassesItsErrorOn) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    auto options = rescueOptions({{0, {1, 9}}}, {{2, {3}}});
    options.failInPasses = true;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqLLq"), std::nullopt);
    // The stream's part of the second chunk is finished before the pass throws. The call fails,
    // yet the chunk counts as processed, which is why the values below stand at 2 chunks and 14
    // frames.
    EXPECT_THROW(manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt),
                 platform::Error);
    const auto snapshot = manager->snapshot();
    EXPECT_FALSE(snapshot.inBlankRescue);
    EXPECT_EQ(snapshot.accumulatedTokenIds, (std::vector<std::int64_t>{1, 9}));
    EXPECT_EQ(snapshot.accumulatedTokenTimings.size(), 1u);
    EXPECT_EQ(snapshot.absoluteFrameBase, 14);
    EXPECT_EQ(snapshot.processedChunks, 2);
    EXPECT_EQ(snapshot.cacheLen->number(0), 3.0);
    // The tag was the stream's last token, so it is what the decoder must go on from, even though
    // it has no timing.
    EXPECT_EQ(snapshot.lastToken, 9);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager->blankRescueCount(), 0);
    // The span was closed before the pass: it is not tried again.
    EXPECT_FALSE(snapshot.rescueSpanOpen);
    manager->decodeChunk(ScriptedNemotronMultilingualModels::windows("qqqqqqq"), std::nullopt);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
}

TEST(MultilingualBlankRescue, AChunkShorterThanAWindowChangesNothing) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    auto loudWindow = ScriptedNemotronMultilingualModels::windows("L");
    // One sample short of a window: there is nothing to measure yet, however loud it is.
    loudWindow.resize(1279);
    manager->updateRescueSpans(loudWindow, 0);
    EXPECT_FALSE(manager->snapshot().rescueSpanOpen);
    // The 1280th sample completes the window, and a single loud window is enough to open a span,
    // though not enough to have it decoded again.
    loudWindow.push_back(0.05f);
    manager->updateRescueSpans(loudWindow, 0);
    EXPECT_TRUE(manager->snapshot().rescueSpanOpen);
    // A close with one loud window counts nothing.
    manager->closeSpanAndMaybeRescue();
    EXPECT_FALSE(manager->snapshot().rescueSpanOpen);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
}

TEST(MultilingualBlankRescue, ASwitchOfNoKeepsItOn) {
    // Mixed case on purpose: the value is compared without regard to case.
    if (runInFreshProcess({{"SONQUA_DISABLE_BLANK_RESCUE", "No"}})) {
        return;
    }
    EXPECT_TRUE(StreamingNemotronMultilingualAsrManager::blankRescueEnabled());
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
}

TEST(MultilingualBlankRescue, AnEmptySwitchTurnsItOff) {
    if (runInFreshProcess({{"SONQUA_DISABLE_BLANK_RESCUE", ""}})) {
        return;
    }
    EXPECT_FALSE(StreamingNemotronMultilingualAsrManager::blankRescueEnabled());
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
    // With tracking on, the cursor would stand at 14 here. At 0 it shows that the windows were not
    // looked at, not merely that the pass was held back.
    EXPECT_EQ(manager->snapshot().rescueFrameCursor, 0);
}

TEST(MultilingualBlankRescue, ANegativeThresholdTurnsTrackingOff) {
    if (runInFreshProcess({{"SONQUA_RESCUE_RMS_THRESHOLD", "-1"}})) {
        return;
    }
    // The negative number is kept as given and not replaced by the default; the tracker takes it
    // as a sign to do nothing.
    EXPECT_EQ(StreamingNemotronMultilingualAsrManager::rescueRmsThreshold(), -1.0f);
    ScriptedNemotronMultilingualModels models(rescueOptions({}));
    auto manager = boundManager(models);
    decodeSpanChunks(*manager);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 0);
    EXPECT_EQ(manager->snapshot().rescueFrameCursor, 0);
}

TEST(MultilingualBlankRescueSwitches, ParseTheirValues) {
    using namespace sonqua::NemotronMultilingualSwitches;
    EXPECT_TRUE(blankRescueEnabled(std::nullopt));
    for (const char* on : {"0", "false", "No", "FALSE", "nO"}) {
        EXPECT_TRUE(blankRescueEnabled(std::string(on))) << on;
    }
    // Anything that is set and is not a plain "0", "false" or "no" turns the rescue off. Spaces
    // are not trimmed, so " no" counts as off.
    for (const char* off : {"", "1", "yes", "true", " no"}) {
        EXPECT_FALSE(blankRescueEnabled(std::string(off))) << off;
    }
    EXPECT_EQ(rescueRmsThreshold(std::nullopt), 0.0025f);
    // Text that is not a number falls back to the default, while 0 and negative numbers are valid
    // values and pass through.
    EXPECT_EQ(rescueRmsThreshold(std::string("abc")), 0.0025f);
    EXPECT_EQ(rescueRmsThreshold(std::string("-1")), -1.0f);
    EXPECT_EQ(rescueRmsThreshold(std::string("0")), 0.0f);
    EXPECT_EQ(rescueRmsThreshold(std::string("0.01")), 0.01f);
}

TEST(MultilingualLexicalContent, IsALetterMarkOrNumber) {
    for (const char* text : {"", ".", "\u2581", "?", "<>", " "}) {
        EXPECT_FALSE(StreamingNemotronMultilingualAsrManager::containsLexicalContent(text)) << text;
    }
    // One sample per class: a letter, a digit, the fraction one half, an ideograph and a combining
    // accent on its own. In the last, one letter among symbols is enough.
    for (const char* text : {"a", "5", "\u00bd", "\u6771", "\u0301", "?\u2581x"}) {
        EXPECT_TRUE(StreamingNemotronMultilingualAsrManager::containsLexicalContent(text)) << text;
    }
}

} // namespace

namespace {

TEST(MultilingualBlankRescue, TheSecondPassStartsAfterTheForcedLanguageTag) {
    if (runInFreshProcess(rescueDefaults)) {
        return;
    }
    auto options = rescueOptions({});
    // Decoding steps go through decoderJoint here, so the calls recorded on the separate decoder
    // stage are just the seedings with the tag.
    options.stages = {Stage::encoder, Stage::decoder, Stage::decoderJoint};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->setLanguage("en");
    manager->setForcedPrefix(true);
    // Turning the prefix on seeds the stream's decoder at once, before any audio. The call count
    // is checked here so that the second one below can be put down to the pass.
    ASSERT_EQ(models.calls(Stage::decoder).size(), 1u);
    const auto stream = manager->snapshot();
    decodeSpanChunks(*manager);
    EXPECT_EQ(manager->detectedBlankSpanCount(), 1);
    // The pass seeds its fresh (zero) decoder state with the tag, as the stream's was.
    const auto seeds = models.calls(Stage::decoder);
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_EQ(seeds[1].inputs.at("token").values, std::vector<double>{9});
    EXPECT_EQ(seeds[1].inputs.at("h_in").values[0], 0);
    const auto passSteps = models.calls(Stage::decoderJoint);
    ASSERT_FALSE(passSteps.empty());
    // The pass emits nothing, so its last step still carries the tag as the previous token.
    EXPECT_EQ(passSteps.back().inputs.at("token").values, std::vector<double>{9});
    // The stream goes on from its own state.
    EXPECT_EQ(manager->snapshot().lastToken, stream.lastToken);
}

} // namespace
