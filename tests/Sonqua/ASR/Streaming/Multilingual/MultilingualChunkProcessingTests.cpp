/*
 * Feeds chunks of samples to a recognizer bound to scripted models and checks what decodeChunk
 * does around the decoding itself: the speech gate, encoding the next chunk ahead, the partial
 * callback and the commit of stream state. The scripts map frame numbers of the whole stream to
 * tokens. A full chunk gives 7 frames, so the first covers frames 0 to 6 and the second 7 to 13.
 * Results come from the manager's snapshot, and the models' recorded calls show which path ran.
 * The tests that decode first call runInFreshProcess and end at once when it returns true, so
 * their bodies run only where it returns false.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/FreshProcess.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using tamsel::testing::boundManager;
using tamsel::testing::runInFreshProcess;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

// Blank rescue off, so that only the chunk loop runs; the speech gate as given.
const std::map<std::string, std::optional<std::string>> withoutRescue{{"SONQUA_DISABLE_BLANK_RESCUE", "1"}};
// A skip needs a run of quiet chunks that reaches the hangover. With 2, the first quiet chunk is
// still decoded and the second one in a row is the first to be skipped.
const std::map<std::string, std::optional<std::string>> withGate{{"SONQUA_DISABLE_BLANK_RESCUE", "1"},
                                                                 {"SONQUA_VAD_RMS_THRESHOLD", "0.01"},
                                                                 {"SONQUA_VAD_HANGOVER_CHUNKS", "2"}};

// The keys of tokens are frame numbers counted from the start of the stream, not of the chunk:
// {14, {2}} emits token 2 at the first frame of the third chunk. A frame without an entry gives a
// blank.
Options fusedOptions(std::map<std::int64_t, std::vector<std::int64_t>> tokens = {}) {
    Options options;
    options.stages = {Stage::encoder, Stage::decoderJoint};
    // The leading U+2581 marks the start of a word, so tokens 1 and 2 read "a b", while token 3
    // joins on to the word before it.
    options.pieces = {{1, "\u2581a"}, {2, "\u2581b"}, {3, "c"}};
    options.tokens = std::move(tokens);
    return options;
}

// The division drops a partial window, so 8960 samples give seven 'L' windows. The resize then
// brings the audio to exactly the requested length, filling a missing tail with 0.05.
std::vector<float> loud(std::size_t samples = 8960) {
    auto audio = ScriptedNemotronMultilingualModels::windows(std::string(samples / 1280, 'L'));
    audio.resize(samples, 0.05f);
    return audio;
}

// A constant signal has its own value as RMS, here 0.001. That is a tenth of the gate's threshold
// of 0.01, so these chunks count as quiet under withGate.
std::vector<float> quiet(std::size_t samples = 8960) {
    return std::vector<float>(samples, 0.001f);
}

// Gives one id for each encoder run, in the order of the runs. A chunk encoded ahead therefore
// appears at the place where it was encoded, not where it was decoded.
std::vector<double> promptIds(const ScriptedNemotronMultilingualModels& models) {
    std::vector<double> ids;
    for (const auto& call : models.calls(Stage::encoder)) {
        ids.push_back(call.inputs.at("prompt_id").values[0]);
    }
    return ids;
}

TEST(MultilingualSpeechGate, SkipsQuietChunksAfterTheHangover) {
    if (runInFreshProcess(withGate)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(fusedOptions());
    auto manager = boundManager(models);
    for (int i = 0; i < 3; ++i) {
        manager->decodeChunk(quiet(), std::nullopt);
    }
    // The three counters differ on purpose: processedChunks leaves skipped chunks out,
    // vadSkipCount holds only those, and chunkCount takes both, so 1 + 2 = 3.
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
    EXPECT_EQ(manager->vadSkipCount(), 2);
    EXPECT_EQ(manager->chunkCount(), 3);
    EXPECT_EQ(models.calls(Stage::encoder).size(), 1u);
    // One decoded chunk of 7 frames and two skipped ones of 7 windows each.
    EXPECT_EQ(manager->snapshot().absoluteFrameBase, 21);
    // A loud chunk starts the count again: the next quiet one is still decoded.
    manager->decodeChunk(loud(), std::nullopt);
    // This chunk starts a new quiet run and is decoded. The empty chunk after it counts as quiet
    // too and is the second in the run, which raises the skips from 2 to 3.
    manager->decodeChunk(quiet(), std::nullopt);
    EXPECT_EQ(manager->snapshot().processedChunks, 3);
    manager->decodeChunk({}, std::nullopt);
    EXPECT_EQ(manager->vadSkipCount(), 3);
}

// Token times come from the frame base, so a skipped chunk must still move it on. A decoded chunk
// adds the frames of the encoder, a skipped one its whole 1280-sample windows: 8959 / 1280 gives
// 6, where decoding the same audio gave 7.
TEST(MultilingualSpeechGate, ASkippedChunkAdvancesTheFramesByItsWholeWindows) {
    if (runInFreshProcess(withGate)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(fusedOptions());
    auto manager = boundManager(models);
    manager->decodeChunk(quiet(8959), std::nullopt);
    manager->decodeChunk(quiet(8959), std::nullopt);
    EXPECT_EQ(manager->vadSkipCount(), 1);
    EXPECT_EQ(manager->snapshot().absoluteFrameBase, 7 + 6);
}

TEST(MultilingualChunkProcessing, AChunkWithoutFramesAddsNothingButCounts) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    // Frame 0 has a scripted token, so an empty result shows that no frame was decoded rather than
    // that the script was silent.
    auto options = fusedOptions({{0, {1}}});
    options.encoderFrames = 0;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    int callbacks = 0;
    manager->setPartialCallback([&](const std::string&) { ++callbacks; });
    manager->decodeChunk(loud(), std::nullopt);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(manager->snapshot().accumulatedTokenIds.empty());
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
    EXPECT_TRUE(models.calls(Stage::decoderJoint).empty());
}

TEST(MultilingualChunkProcessing, TheCallbackGetsTheWholeTranscriptAfterChunksWithTokens) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    // Frame 14 lies in the third chunk. The second one, frames 7 to 13, yields only blanks and
    // must not call back, hence two transcripts for three chunks.
    ScriptedNemotronMultilingualModels models(fusedOptions({{0, {1}}, {14, {2}}}));
    auto manager = boundManager(models);
    std::vector<std::string> transcripts;
    manager->setPartialCallback([&](const std::string& text) { transcripts.push_back(text); });
    for (int i = 0; i < 3; ++i) {
        manager->decodeChunk(loud(), std::nullopt);
    }
    EXPECT_EQ(transcripts, (std::vector<std::string>{"a", "a b"}));
    // A start time is the frame number in the stream times 0.08 seconds, so token 2 starts at 1.12
    // seconds and not at the 0 that a chunk-relative frame would give.
    EXPECT_DOUBLE_EQ(manager->snapshot().accumulatedTokenTimings[1].startTime, 14 * 0.08);
}

// The callback runs inside the call that decoded the chunk, on its thread and before it returns, so
// with the manager's lock held: the header's warning that it must not call the manager stands on this.
TEST(MultilingualChunkProcessing, TheCallbackRunsInsideTheDecodingCallOnItsThread) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(fusedOptions({{0, {1}}}));
    auto manager = boundManager(models);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::string> events;
    manager->setPartialCallback([&](const std::string& text) {
        events.push_back(std::this_thread::get_id() == caller ? "callback " + text : "other thread");
    });
    manager->decodeChunk(loud(), std::nullopt);
    // Recorded after decodeChunk has returned, so a callback that came later would stand behind
    // this entry or be absent from the list.
    events.push_back("returned");
    EXPECT_EQ(events, (std::vector<std::string>{"callback a", "returned"}));
}

// One manager decodes two chunks under different values, so a value kept from binding or from the
// first chunk would fail here. The comparison with "false" ignores case, and "off" does not
// disable the speculative path.
TEST(MultilingualChunkProcessing, TheSpeculativeSwitchIsReadPerChunk) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    Options options = fusedOptions({{2, {1}}});
    options.stages = {Stage::encoder, Stage::decoder, Stage::joint, Stage::jointNoEncProjBatched};
    options.encoderProj = true;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    {
        tamsel::testing::ScopedEnvironment environment;
        environment.set("SONQUA_ENABLE_SMART_SPECULATIVE", "FaLsE");
        manager->decodeChunk(loud(), std::nullopt);
    }
    EXPECT_TRUE(models.calls(Stage::jointNoEncProjBatched).empty());
    // The plain loop makes one joint call for each of the 7 frames, plus one more at frame 2,
    // where the emission of token 1 is followed by a blank.
    EXPECT_EQ(models.calls(Stage::joint).size(), 8u);
    {
        tamsel::testing::ScopedEnvironment environment;
        environment.set("SONQUA_ENABLE_SMART_SPECULATIVE", "off");
        manager->decodeChunk(loud(), std::nullopt);
    }
    // The second chunk is all blanks, so its 7 frames are covered by two batched windows and no
    // token is added.
    EXPECT_EQ(models.calls(Stage::jointNoEncProjBatched).size(), 2u);
    EXPECT_EQ(manager->specWindowsTotal(), 2);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, std::vector<std::int64_t>{1});
}

// Decodes the same two chunks with and without look-ahead and expects equal tokens, times and
// cache length. Encoding ahead may change when the encoder runs, but not what the stream yields.
TEST(MultilingualChunkProcessing, TheNextChunkIsEncodedAheadUnlessSwitchedOff) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(fusedOptions({{0, {1}}, {7, {2}}}));
    auto manager = boundManager(models);
    const auto first = loud();
    const auto second = loud();
    {
        tamsel::testing::ScopedEnvironment environment;
        // Being set is what switches the look-ahead off: even the value "0" does so. The second
        // manager runs after this scope has ended and encodes ahead again.
        environment.set("SONQUA_DISABLE_TRIPLE_STAGE", "0");
        manager->decodeChunk(first, second);
    }
    EXPECT_EQ(models.calls(Stage::encoder).size(), 1u);
    EXPECT_EQ(manager->snapshot().prefetchedEncoded, nullptr);
    manager->decodeChunk(second, std::nullopt);
    const auto plain = manager->snapshot().accumulatedTokenTimings;

    ScriptedNemotronMultilingualModels aheadModels(fusedOptions({{0, {1}}, {7, {2}}}));
    auto ahead = boundManager(aheadModels);
    ahead->decodeChunk(first, second);
    EXPECT_EQ(aheadModels.calls(Stage::encoder).size(), 2u);
    EXPECT_NE(ahead->snapshot().prefetchedEncoded, nullptr);
    ahead->decodeChunk(second, std::nullopt);
    // Still two runs: the second chunk was decoded from the stored output, which is then cleared.
    // A third run would mean that the chunk had been encoded twice and had advanced the caches
    // twice.
    EXPECT_EQ(aheadModels.calls(Stage::encoder).size(), 2u);
    EXPECT_EQ(ahead->snapshot().prefetchedEncoded, nullptr);
    EXPECT_EQ(ahead->snapshot().accumulatedTokenTimings, plain);
    EXPECT_EQ(ahead->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ahead->snapshot().cacheLen->number(0), manager->snapshot().cacheLen->number(0));
}

// A stateful encoder keeps its context in a state that each run changes, so a run ahead would
// alter it before the current chunk is done. The channel and time caches stay the same tensors,
// and only the length moves, from 1 to 2.
TEST(MultilingualChunkProcessing, AStatefulEncoderIsNeverRunAheadAndKeepsItsCacheTensors) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    auto options = fusedOptions();
    options.statefulEncoder = true;
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    const auto before = manager->snapshot();
    manager->decodeChunk(loud(), loud());
    const auto after = manager->snapshot();
    EXPECT_EQ(models.calls(Stage::encoder).size(), 1u);
    EXPECT_TRUE(models.calls(Stage::encoder)[0].withState);
    EXPECT_EQ(after.prefetchedEncoded, nullptr);
    EXPECT_EQ(after.cacheChannel, before.cacheChannel);
    EXPECT_EQ(after.cacheTime, before.cacheTime);
    EXPECT_EQ(after.cacheLen->number(0), 2.0);
}

TEST(MultilingualChunkProcessing, AChunkEncodedAheadKeepsThePromptIdOfItsTime) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    ScriptedNemotronMultilingualModels models(fusedOptions());
    auto manager = boundManager(models);
    manager->decodeChunk(loud(), loud());
    manager->setPromptId(7);
    manager->decodeChunk(loud(), loud());
    manager->decodeChunk(loud(), std::nullopt);
    // The first call encodes chunks 1 and 2 under 101. The second call takes chunk 2 from the
    // stored output and encodes chunk 3 under 7, which the third call then uses. A changed prompt
    // thus reaches a chunk later when one is already encoded.
    EXPECT_EQ(promptIds(models), (std::vector<double>{101, 101, 7}));
}

// State is committed only when the whole chunk has succeeded. A throw in the middle leaves the
// caches, tokens and frame base as they were, so the same audio can be passed again and must match
// a run that did not fail.
TEST(MultilingualChunkProcessing, AFailedChunkCanBeDecodedAgain) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    auto options = fusedOptions({{3, {1}}, {8, {2, 3}}});
    ScriptedNemotronMultilingualModels unfailedModels(options);
    auto unfailed = boundManager(unfailedModels);
    // Call 10 is the second symbol step at frame 8, in the second chunk.
    options.failingCalls[Stage::decoderJoint] = {10};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    for (auto* recognizer : {unfailed.get(), manager.get()}) {
        recognizer->decodeChunk(loud(), std::nullopt);
    }
    const auto beforeFailure = manager->snapshot();
    EXPECT_THROW(manager->decodeChunk(loud(), std::nullopt), platform::Error);
    const auto failed = manager->snapshot();
    EXPECT_EQ(failed.accumulatedTokenIds, std::vector<std::int64_t>{1});
    EXPECT_EQ(failed.accumulatedTokenTimings.size(), 1u);
    EXPECT_EQ(failed.cacheLen, beforeFailure.cacheLen);
    EXPECT_EQ(failed.melCache, beforeFailure.melCache);
    EXPECT_EQ(failed.lastToken, 1);
    EXPECT_EQ(failed.absoluteFrameBase, 7);
    manager->decodeChunk(loud(), std::nullopt);
    unfailed->decodeChunk(loud(), std::nullopt);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, unfailed->snapshot().accumulatedTokenIds);
    EXPECT_EQ(manager->snapshot().accumulatedTokenTimings, unfailed->snapshot().accumulatedTokenTimings);
    // The length starts at 1 and grows by one for each committed chunk, so 3 shows that the failed
    // attempt was not counted.
    EXPECT_EQ(manager->snapshot().cacheLen->number(0), 3.0);
}

TEST(MultilingualChunkProcessing, AFailingLookAheadOnlyWarns) {
    if (runInFreshProcess(withoutRescue)) {
        return;
    }
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    auto options = fusedOptions({{0, {1}}, {7, {2}}});
    // Encoder run 0 serves the first chunk and run 1 is its look-ahead. With nothing stored, the
    // next call encodes its chunk itself, and no token is lost.
    options.failingCalls[Stage::encoder] = {1};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    manager->decodeChunk(loud(), loud());
    EXPECT_EQ(manager->snapshot().processedChunks, 1);
    EXPECT_EQ(manager->snapshot().prefetchedEncoded, nullptr);
    manager->decodeChunk(loud(), std::nullopt);
    EXPECT_EQ(manager->snapshot().accumulatedTokenIds, (std::vector<std::int64_t>{1, 2}));
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("Next-chunk prefetch failed: ");
    }));
}

TEST(MultilingualChunkProcessing, RefusesToRunBeforeLoading) {
    sonqua::StreamingNemotronMultilingualAsrManager manager;
    // The check comes before the chunk is counted, so a refused call leaves chunkCount at 0.
    EXPECT_THROW(manager.decodeChunk(loud(), std::nullopt), sonqua::ASRError);
    EXPECT_EQ(manager.chunkCount(), 0);
}

} // namespace
