/*
 * Runs audio through a streaming recognizer backed by scripted models and compares its text,
 * encoder inputs and counters with a small token script. Audio is consumed in chunks of 8960
 * samples: process() decodes the whole chunks, appendAudio() just buffers, and finish() decodes
 * what is left, padding the rest, and returns the utterance's text. The time line runs on from one
 * finish to the next until reset() starts it again. The stream tests first call
 * runInFreshProcess() with the environment they need and stop there if it returns true. The sample
 * buffer and the punctuation rule are tested on their own, without models.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSampleBuffer.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/FreshProcess.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using sonqua::StreamingNemotronMultilingualAsrManager;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::boundManager;
using tamsel::testing::runInFreshProcess;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

const std::map<std::string, std::optional<std::string>> streamWithoutRescue{
    {"SONQUA_DISABLE_BLANK_RESCUE", "1"}};
const char* const streamNotInitialized = "AsrManager not initialized. Call initialize() first.";

// One token a chunk of 7 frames: "a" in the first, "b" in the second, "c" in the third; "<fr>" is a tag.
Options streamOptions() {
    // The keys of tokens are encoder frames counted from the start of the stream. With 7 frames a
    // chunk, frame 14 opens the third chunk, so "c" appears once 2 * 8960 samples have been
    // consumed and a further chunk is decoded.
    Options options;
    options.pieces = {{1, "\u2581a"}, {2, "\u2581b"}, {3, "\u2581c"}, {8, "<fr>"}};
    options.langTagTokenIds = {8};
    options.tokens = {{0, {1}}, {7, {2}}, {14, {3}}};
    return options;
}

// Gives audio for a number of chunks, which may be a fraction. The window count is rounded up by
// one so that the resize cuts and does not append silence: 0.5 chunks are 4480 samples, 4480 /
// 1280 + 1 makes 4 windows, and the surplus is cut off.
std::vector<float> loudChunks(double chunks) {
    const auto samples = static_cast<std::size_t>(chunks * 8960);
    auto audio = ScriptedNemotronMultilingualModels::windows(std::string(samples / 1280 + 1, 'L'));
    audio.resize(samples);
    return audio;
}

// Consumed samples stay in front of the offset for a while, so that not every advance has to move
// the rest. With chunks of 10, sixteen advances leave offset 160 in 180 samples; the seventeenth
// drops 170 and leaves 10 at offset 0.
TEST(MultilingualSampleBuffer, DropsTheConsumedSamplesOnlyPastSixteenChunks) {
    sonqua::NemotronMultilingualSampleBuffer buffer;
    buffer.append(std::vector<float>(18 * 10, 1.0f));
    for (int i = 0; i < 16; ++i) {
        buffer.advance(10);
    }
    EXPECT_EQ(buffer.offset(), 160u);
    EXPECT_EQ(buffer.size(), 180u);
    buffer.advance(10);
    EXPECT_EQ(buffer.offset(), 0u);
    EXPECT_EQ(buffer.size(), 10u);
    // One chunk of 10 is left, but none after it, and this call asks about the one after.
    EXPECT_FALSE(buffer.hasFollowingChunk(10));
    // The 3 new samples follow the 10 old ones. After the advance just they remain, and the
    // padding adds 7 zeros behind them, so index 2 is still audio and index 3 is the first zero.
    buffer.append(std::vector<float>(3, 2.0f));
    buffer.advance(10);
    buffer.padToChunk(10);
    ASSERT_EQ(buffer.remaining(), 10u);
    EXPECT_EQ(buffer.chunk(10)[2], 2.0f);
    EXPECT_EQ(buffer.chunk(10)[3], 0.0f);
}

// process() returns an empty string even when it decodes; text reaches the caller through the
// partial callback, getPartialTranscript() and finish(). The callback gets the whole transcript so
// far, once for each of the two chunks here, and not just the new piece.
TEST(MultilingualStream, DecodesOnlyWholeChunksAndReturnsNoText) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(streamOptions());
    auto manager = boundManager(models);
    std::vector<std::string> partials;
    manager->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    EXPECT_EQ(manager->process(loudChunks(0.5)), "");
    EXPECT_TRUE(models.calls(Stage::encoder).empty());
    // Two and a half chunks buffered: two decode, the half waits.
    EXPECT_EQ(manager->process(loudChunks(2)), "");
    EXPECT_EQ(manager->snapshot().processedChunks, 2);
    EXPECT_EQ(partials, (std::vector<std::string>{"a", "a b"}));
    EXPECT_EQ(manager->getPartialTranscript(), "a b");
    // The half and its padding make the third chunk.
    EXPECT_EQ(manager->finish(), "a b c");
    EXPECT_EQ(manager->snapshot().processedChunks, 3);
}

// Compares one call holding two chunks with two calls of one chunk each. In the first case the
// second chunk's encoding is prepared ahead, and it must see the caches the first chunk left
// behind. Stale caches would show as a difference in the second call's inputs.
TEST(MultilingualStream, TheSecondOfTwoChunksComesFromTheLookAheadWithTheSameInputs) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels together(streamOptions());
    auto one = boundManager(together);
    one->process(loudChunks(2));
    ScriptedNemotronMultilingualModels apart(streamOptions());
    auto other = boundManager(apart);
    other->process(loudChunks(1));
    other->process(loudChunks(1));
    EXPECT_EQ(one->getPartialTranscript(), "a b");
    EXPECT_EQ(other->getPartialTranscript(), "a b");
    const auto pipelined = together.calls(Stage::encoder);
    const auto serial = apart.calls(Stage::encoder);
    // Both sizes are asserted before index 1 is read below.
    ASSERT_EQ(pipelined.size(), 2u);
    ASSERT_EQ(serial.size(), 2u);
    for (const char* input : {"mel", "cache_channel", "cache_time", "cache_len", "prompt_id"}) {
        EXPECT_EQ(pipelined[1].inputs.at(input).values, serial[1].inputs.at(input).values) << input;
    }
    // The look-ahead's encoding was consumed.
    EXPECT_EQ(one->snapshot().prefetchedEncoded, nullptr);
    EXPECT_EQ(one->getTokenTimings(), other->getTokenTimings());
}

TEST(MultilingualStream, FinishDecodesEveryBufferedChunkBeforeThePaddedRest) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(streamOptions());
    auto manager = boundManager(models);
    // appendAudio() must not decode, so the encoder has no calls until finish() takes all three
    // chunks. The audio is exactly three chunks long, so no fourth, padded chunk may follow.
    manager->appendAudio(loudChunks(3));
    EXPECT_TRUE(models.calls(Stage::encoder).empty());
    EXPECT_EQ(manager->finish(), "a b c");
    EXPECT_EQ(manager->lastDecodeStats().processedChunks, 3);
    EXPECT_EQ(models.calls(Stage::encoder).size(), 3u);
    // Nothing left: a finish decodes nothing and gives the text of no tokens.
    EXPECT_EQ(manager->finish(), "");
    EXPECT_EQ(models.calls(Stage::encoder).size(), 3u);
}

// Even 100 samples are padded to a full chunk of 8960. The frame base therefore moves by 7, a
// whole chunk's frames, and finish() does not set it back.
TEST(MultilingualStream, APaddedTailIsOneChunk) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(streamOptions());
    auto manager = boundManager(models);
    manager->appendAudio(std::vector<float>(100, 0.1f));
    EXPECT_EQ(manager->finish(), "a");
    EXPECT_EQ(models.calls(Stage::encoder).size(), 1u);
    EXPECT_EQ(manager->snapshot().absoluteFrameBase, 7);
}

// Finishing ends an utterance but not the stream: the tokens and timings are cleared, while the
// encoder state, the frame position and the detected language live on. The second utterance thus
// reaches script frame 7 and yields "b", and its start time lies after that of "a".
TEST(MultilingualStream, UtterancesShareTheStreamsTimeLineUntilAReset) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    auto options = streamOptions();
    options.tokens = {{0, {8, 1}}, {7, {2}}, {14, {3}}};
    // A reset starts from a fresh state, which the scripted encoder counts as a new script.
    options.passTokens = {{0, {1}}};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->process(loudChunks(1));
    const auto first = manager->finishWithTokenTimings();
    EXPECT_EQ(first.text, "a");
    // The tag counts as a token but has no timing.
    EXPECT_EQ(manager->lastDecodeStats(), (StreamingNemotronMultilingualAsrManager::DecodeStats{2, "fr", 1}));
    ASSERT_EQ(first.timings.size(), 1u);
    EXPECT_TRUE(manager->getTokenTimings().empty());

    manager->process(loudChunks(1));
    const auto second = manager->finishWithTokenTimings();
    EXPECT_EQ(second.text, "b");
    ASSERT_EQ(second.timings.size(), 1u);
    EXPECT_GT(second.timings[0].startTime, first.timings[0].startTime);
    EXPECT_EQ(manager->finish(), "");
    // A finish without audio reports no tokens, yet keeps "fr" from the first utterance. The chunk
    // count is 2 because it adds up over the stream's utterances.
    EXPECT_EQ(manager->lastDecodeStats(), (StreamingNemotronMultilingualAsrManager::DecodeStats{0, "fr", 2}));

    // A reset also forgets the language and sets the time line back, so the next token starts at
    // 0.0 again.
    manager->reset();
    EXPECT_EQ(manager->detectedLanguage(), std::nullopt);
    manager->process(loudChunks(1));
    const auto restarted = manager->finishWithTokenTimings();
    EXPECT_EQ(restarted.text, "a");
    ASSERT_EQ(restarted.timings.size(), 1u);
    EXPECT_DOUBLE_EQ(restarted.timings[0].startTime, 0.0);
}

TEST(MultilingualStream, ResetGivesFreshStatesAndKeepsTheCounters) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(streamOptions());
    auto manager = boundManager(models);
    manager->process(loudChunks(1.5));
    // Taken before the reset so that the encoder time can be compared afterwards.
    const auto encNanos = manager->encNanos();
    manager->reset();
    const auto snapshot = manager->snapshot();
    // The fresh cache length is 1, while the hidden and cell states are filled with zeros.
    EXPECT_EQ(snapshot.cacheLen->number(0), 1);
    for (std::size_t i = 0; i < snapshot.hState->count(); ++i) {
        EXPECT_EQ(snapshot.hState->number(i), 0);
        EXPECT_EQ(snapshot.cState->number(i), 0);
    }
    // Two chunk counts part here: the snapshot's belongs to the stream and returns to 0, while
    // chunkCount() belongs to the manager and keeps the one whole chunk decoded before the reset.
    EXPECT_EQ(snapshot.processedChunks, 0);
    EXPECT_EQ(snapshot.absoluteFrameBase, 0);
    EXPECT_EQ(manager->chunkCount(), 1);
    EXPECT_EQ(manager->encNanos(), encNanos);
    // The buffered half chunk went with the reset.
    EXPECT_EQ(manager->finish(), "");
}

// Tidying is applied to the final text alone, so the partial stays "a". The tag <zh-CN> sets the
// language, and that language selects the ideographic full stop U+3002 in place of a period.
TEST(MultilingualStream, FinishTidiesTheTextWhenAsked) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    auto options = streamOptions();
    options.pieces[9] = "<zh-CN>";
    options.langTagTokenIds = {8, 9};
    options.tokens = {{0, {9, 1}}};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->setAppendTerminalPunctuation(true);
    manager->process(loudChunks(1));
    EXPECT_EQ(manager->getPartialTranscript(), "a");
    EXPECT_EQ(manager->finish(), "A\u3002");
}

// After cleanup() the calls that need models throw the same error as a manager that never loaded
// any. Reading the partial transcript does not throw and gives an empty string.
TEST(MultilingualStream, CleanupUnloads) {
    if (runInFreshProcess(streamWithoutRescue)) {
        return;
    }
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(streamOptions());
    auto manager = boundManager(models);
    manager->process(loudChunks(1));
    manager->cleanup();
    EXPECT_EQ(asrErrorMessage([&] { manager->process(loudChunks(1)); }), streamNotInitialized);
    EXPECT_EQ(asrErrorMessage([&] { manager->finish(); }), streamNotInitialized);
    EXPECT_EQ(manager->getPartialTranscript(), "");
    EXPECT_EQ(manager->snapshot().encoder, nullptr);
    EXPECT_EQ(manager->snapshot().hState, nullptr);
    EXPECT_EQ(log.messages().back(), "StreamingNemotronMultilingualAsrManager resources cleaned up");
    EXPECT_EQ(asrErrorMessage([] { StreamingNemotronMultilingualAsrManager().process(loudChunks(1)); }),
              streamNotInitialized);
}

// The language is empty when none was detected; the sentence is then closed with a period.
struct TidyCase {
    std::string text;
    std::optional<std::string> language;
    std::string expected;
};

// The language is matched by case: "zh", "zh-CN" and "ja" give U+3002, but "ZH" gives a period.
// Text that already ends in a question mark, an exclamation mark, an ellipsis or U+3002 gets
// nothing more. Blank text comes back as it was, spaces included. Capitalising can lengthen the
// text, as the sharp s becomes "SS".
TEST(MultilingualTerminalPunctuation, TrimsCapitalisesAndClosesTheSentence) {
    const std::vector<TidyCase> cases{
        {"  hello there ", std::nullopt, "Hello there."},
        {"  hello there ", "zh-CN", "Hello there\u3002"},
        {"konnichiwa", "ja", "Konnichiwa\u3002"},
        {"hello", "ZH", "Hello."},
        {"is it?", std::nullopt, "Is it?"},
        {"wow!", "zh", "Wow!"},
        {"so\u2026", std::nullopt, "So\u2026"},
        {"\u597D\u3002", "zh", "\u597D\u3002"},
        {"   ", std::nullopt, "   "},
        {"", std::nullopt, ""},
        {"\u00DFa", std::nullopt, "SSa."},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(
            StreamingNemotronMultilingualAsrManager::tidyTerminalPunctuation(entry.text, entry.language),
            entry.expected)
            << entry.text;
    }
}

} // namespace
