/*
 * Runs the streaming recognizer on scripted models that emit chosen tokens on chosen frames and
 * record what they were fed. A test loads a folder, appends audio and then calls
 * processBufferedAudio() or finish(), since appending alone decodes nothing. It then checks the
 * transcript, the token times and the chunk count against the recorded inputs. Loading already
 * runs the encoder once as a probe, so that call comes first in the recorded encoder inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedNemotronStreamingModels.h"
#include "tests/Support/StreamingInputBuffer.h"

namespace {

namespace fs = std::filesystem;
using sonqua::NemotronChunkSize;
using sonqua::StreamingNemotronAsrManager;
using sonqua::TokenTiming;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedNemotronStreamingModels;

// The scripted folder's geometry: 112 new mel frames per chunk, 9 carried, 121 per encoder call.
constexpr std::size_t chunkSamples = 17920;
constexpr std::size_t bins = 128;
constexpr std::size_t inputFrames = 121;

// A slow ramp, so that every chunk's features differ.
std::vector<float> samples(std::size_t count, std::size_t offset = 0) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = 0.0007f * static_cast<float>((i + offset) % 1300) - 0.4f;
    }
    return values;
}

// Element (0, m, t) of an encoder input recorded in index order.
float inputAt(const std::vector<float>& mel, std::size_t m, std::size_t t) {
    return mel[m * inputFrames + t];
}

class StreamingNemotronAsrManagerTest : public ::testing::Test {
protected:
    // Creates both the scripted folder and the manager anew, so no count or state from an earlier
    // load is left.
    void load(ScriptedNemotronStreamingModels::Options options) {
        models_ = std::make_unique<ScriptedNemotronStreamingModels>(std::move(options));
        manager_ = std::make_unique<StreamingNemotronAsrManager>(platform::ModelConfiguration{});
        manager_->loadModelsFrom(models_->folder());
    }
    // The outer key is the chunk and the inner key the encoder frame within it, followed by the
    // tokens emitted there. {1, {{2, {2, 3}}}} makes chunk 1 emit tokens 2 and 3 on its frame 2.
    void loadTokens(std::map<int, ScriptedNemotronStreamingModels::FrameTokens> tokens) {
        ScriptedNemotronStreamingModels::Options options;
        options.tokens = std::move(tokens);
        load(std::move(options));
    }
    void feed(std::size_t count, std::size_t offset = 0) {
        manager_->appendAudio(tamsel::testing::streamingInputBuffer(samples(count, offset)));
    }

    // Declared before the manager and therefore destroyed after it, so the scripted folder
    // outlives its user.
    std::unique_ptr<ScriptedNemotronStreamingModels> models_;
    std::unique_ptr<StreamingNemotronAsrManager> manager_;
};

// Before loading, the manager reports the default 2240 ms and refuses to process or finish. After
// loading, the name follows the folder's metadata and says 1120 ms.
TEST_F(StreamingNemotronAsrManagerTest, NamesItsChunkLengthAndDefaultsToTheNeuralEngine) {
    StreamingNemotronAsrManager fresh;
    EXPECT_EQ(fresh.displayName(), "Nemotron 0.6B (2240ms)");
    EXPECT_EQ(fresh.configuration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(fresh.configuration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(asrErrorMessage([&] { fresh.processBufferedAudio(); }),
              sonqua::ASRError::notInitialized().what());
    EXPECT_EQ(asrErrorMessage([&] { fresh.finish(); }), sonqua::ASRError::notInitialized().what());

    RecognizerLog log("NemotronStreaming");
    loadTokens({});
    EXPECT_EQ(manager_->displayName(), "Nemotron 0.6B (1120ms)");
    const auto lines = log.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Loaded config: 1120ms chunks, 112 mel frames"),
              lines.end());
    EXPECT_EQ(lines.back(), "Nemotron models loaded successfully (1120ms chunks).");
}

// The probe tells two failures apart: an output that is all zeros and an output that is missing.
// Each gets its own message at load time, before any audio is decoded.
TEST_F(StreamingNemotronAsrManagerTest, ProbeRefusesAnEncoderOfZerosOrWithoutOutput) {
    ScriptedNemotronStreamingModels::Options zeros;
    zeros.zeroEncoder = true;
    models_ = std::make_unique<ScriptedNemotronStreamingModels>(zeros);
    StreamingNemotronAsrManager manager(platform::ModelConfiguration{});
    EXPECT_EQ(
        asrErrorMessage([&] { manager.loadModelsFrom(models_->folder()); }),
        "Encoder ANE program failed to instantiate: Nemotron int8 encoder returned all-zero output on a "
        "load-time probe — the ANE program did not instantiate (see CoreML ANEProgramProcessRequestDirect "
        "status=0x12). This is a known iPadOS cold-start failure; re-download or update the encoder model.");

    ScriptedNemotronStreamingModels::Options silent;
    silent.omittedOutputs["encoder_int8"] = {"encoded"};
    models_ = std::make_unique<ScriptedNemotronStreamingModels>(silent);
    // The same manager is used again after the failed load, so a failure does not keep it from
    // trying another folder.
    EXPECT_EQ(asrErrorMessage([&] { manager.loadModelsFrom(models_->folder()); }),
              "ASR processing failed: Encoder probe produced no `encoded` output");
}

TEST_F(StreamingNemotronAsrManagerTest, JoinsCarriedMelFramesWithEachChunk) {
    loadTokens({});
    feed(2 * chunkSamples);
    manager_->processBufferedAudio();
    const auto mels = models_->melInputs();
    ASSERT_EQ(mels.size(), 3u); // the probe, then two chunks
    // The probe and the first chunk both see length 1. The probe's caches are thus not carried
    // into the stream, and the length grows only after a real chunk.
    EXPECT_EQ(models_->cacheLengths(), (std::vector<std::int64_t>{1, 1, 2}));

    sonqua::NemotronMelExtractor extractor(static_cast<int>(bins));
    const auto first = extractor.melSpectrogram(samples(chunkSamples));
    // 17920 samples at 160 per frame give 112 frames plus one more at the end. The encoder input
    // takes the first 112 of them, after the 9 carried frames.
    ASSERT_EQ(first->shape(), (std::vector<std::size_t>{1, bins, 113}));
    for (std::size_t m = 0; m < bins; m += 7) {
        // Nothing precedes the first chunk, so its 9 carried frames are zeros.
        for (std::size_t t = 0; t < 9; ++t) {
            EXPECT_EQ(inputAt(mels[1], m, t), 0.0f);
        }
        for (std::size_t t = 0; t < 112; t += 5) {
            const std::size_t index[] = {0, m, t};
            EXPECT_FLOAT_EQ(inputAt(mels[1], m, t + 9), static_cast<float>(first->number(index)));
        }
        // The next chunk starts with frames 104 … 112 of this one.
        for (std::size_t t = 0; t < 9; ++t) {
            const std::size_t index[] = {0, m, 104 + t};
            EXPECT_FLOAT_EQ(inputAt(mels[2], m, t), static_cast<float>(first->number(index)));
        }
    }
}

// A chunk of 112 mel frames gives 14 encoder frames of 0.08 s. Frame 2 of chunk 1 is therefore
// frame 14 + 2 = 16 of the stream and starts at 16 × 0.08 = 1.28 s. Tokens of one frame share
// their start time.
TEST_F(StreamingNemotronAsrManagerTest, TimesTokensFromTheFramesOfEarlierChunks) {
    loadTokens({{0, {{0, {1}}}}, {1, {{2, {2, 3}}}}});
    std::vector<std::string> partials;
    manager_->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    feed(3 * chunkSamples);
    manager_->processBufferedAudio();
    // Three chunks were decoded but the last emits nothing, so there are two calls. Each passes
    // the whole transcript so far, not just the new words.
    EXPECT_EQ(partials, (std::vector<std::string>{"hello", "hello worlds"}));
    const auto timings = manager_->getTokenTimings();
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_EQ(timings[0], (TokenTiming{"\u2581hello", 1, 0.0, 0.08, 1.0f}));
    EXPECT_DOUBLE_EQ(timings[1].startTime, 1.28);
    EXPECT_DOUBLE_EQ(timings[1].endTime, 1.36);
    EXPECT_EQ(timings[2].token, "s");
    EXPECT_DOUBLE_EQ(timings[2].startTime, 1.28);
    EXPECT_EQ(manager_->processedChunks(), 3);
    // Each token is fed to the prediction network after it was emitted, starting from the blank.
    const auto fed = models_->tokensFed();
    EXPECT_EQ(fed.front(), 1024);
    EXPECT_NE(std::find(fed.begin(), fed.end(), 3), fed.end());
    // Only time position 0 of the prediction output reaches the joint network.
    const auto seen = models_->decoderInputsSeen();
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](float v) { return v == 7.0f; }));
}

// The encoder's call 1 is the first real chunk, after the probe at 0, and it returns no frames.
// The chunk is counted, but no token step runs and no partial is sent.
TEST_F(StreamingNemotronAsrManagerTest, AnEmptyEncoderOutputCountsTheChunkAlone) {
    ScriptedNemotronStreamingModels::Options options;
    options.framesOfCall = {{1, 0}};
    options.tokens = {{1, {{2, {1}}}}};
    load(options);
    int calls = 0;
    manager_->setPartialCallback([&](const std::string&) { ++calls; });
    feed(chunkSamples);
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->processedChunks(), 1);
    EXPECT_EQ(models_->tokenStepCalls(), 0u);
    EXPECT_EQ(calls, 0);
    feed(chunkSamples);
    manager_->processBufferedAudio();
    ASSERT_EQ(manager_->getTokenTimings().size(), 1u);
    // The empty chunk adds no frames to the time base: frame 2 of the next chunk starts at 2 ×
    // 0.08 = 0.16 s, not 14 frames later.
    EXPECT_DOUBLE_EQ(manager_->getTokenTimings()[0].startTime, 0.16);
}

// Twelve tokens are scripted on frame 3. Ten are emitted, then decoding moves on, and the other
// two are not carried into frame 4. Together with the one token there, this makes 11. The limit
// keeps a model that never chooses the blank from holding the decoder on one frame.
TEST_F(StreamingNemotronAsrManagerTest, EmitsAtMostTenSymbolsPerFrame) {
    loadTokens({{0, {{3, std::vector<int>(12, 2)}, {4, {1}}}}});
    feed(chunkSamples);
    manager_->processBufferedAudio();
    const auto timings = manager_->getTokenTimings();
    ASSERT_EQ(timings.size(), 11u);
    EXPECT_DOUBLE_EQ(timings[9].startTime, 3 * 0.08);
    EXPECT_EQ(timings[10].tokenId, 1);
    EXPECT_DOUBLE_EQ(timings[10].startTime, 4 * 0.08);
}

// With equal scores token 1 is chosen over the blank 1024, so a tie leads to an emission.
TEST_F(StreamingNemotronAsrManagerTest, ATieWithTheBlankPicksTheToken) {
    ScriptedNemotronStreamingModels::Options options;
    options.tieWithBlank = true;
    options.tokens = {{0, {{0, {1}}}}};
    load(options);
    feed(chunkSamples);
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
}

// Three steps pass before the failing one: the blank on frame 0, the token on frame 1 and the
// blank that ends frame 1. Although a token was already found, nothing of the chunk may show,
// because the retry would otherwise emit it twice.
TEST_F(StreamingNemotronAsrManagerTest, AFailedChunkChangesNoStateAndIsDecodedAgain) {
    loadTokens({{0, {{1, {1}}, {5, {2}}}}, {1, {{0, {3}}}}});
    std::vector<std::string> partials;
    manager_->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    feed(2 * chunkSamples);
    // Chunk 0 emits "hello" on frame 1, then its step on frame 2 fails.
    models_->failNextTokenSteps(1, 3);
    EXPECT_THROW(manager_->processBufferedAudio(), platform::Error);
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    EXPECT_TRUE(manager_->getTokenTimings().empty());
    // The callback must also wait until the chunk is complete, since a partial that was sent
    // cannot be taken back.
    EXPECT_TRUE(partials.empty());

    // No audio is appended again. The failed chunk's samples are still in the buffer, and this
    // call decodes both chunks.
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->processedChunks(), 2);
    // The retry ran on the same caches: the encoder saw chunk 0 twice, then chunk 1.
    EXPECT_EQ(models_->cacheLengths(), (std::vector<std::int64_t>{1, 1, 1, 2}));
    EXPECT_EQ(manager_->getPartialTranscript(), "hello worlds");
    const auto timings = manager_->getTokenTimings();
    ASSERT_EQ(timings.size(), 3u);
    // Chunk 1 starts at frame 14. Had the failed attempt been counted, the time would be 28 ×
    // 0.08.
    EXPECT_DOUBLE_EQ(timings[2].startTime, 14 * 0.08);
}

// One and a half chunks give one whole chunk and a rest of 8960 samples, which is padded to full
// length and counted as a second chunk.
TEST_F(StreamingNemotronAsrManagerTest, FinishDecodesWholeChunksThenThePaddedRest) {
    loadTokens({{0, {{0, {1}}}}, {1, {{0, {2}}}}});
    feed(chunkSamples + chunkSamples / 2);
    EXPECT_EQ(manager_->finish(), "hello world");
    EXPECT_EQ(manager_->processedChunks(), 2);
    // Finishing clears the running timings, so afterwards they must be read from the copy kept for
    // the last finish.
    EXPECT_EQ(manager_->lastFinishTokenTimings().size(), 2u);
    EXPECT_TRUE(manager_->getTokenTimings().empty());
    // A second finish has nothing to hand out.
    const auto [text, timings] = manager_->finishWithTokenTimings();
    EXPECT_EQ(text, "");
    EXPECT_TRUE(timings.empty());
    // An empty buffer is not padded into a chunk of silence, so the count stays at 2. Finishing
    // does not set the count back either.
    EXPECT_EQ(manager_->processedChunks(), 2);

    // Even 100 samples are padded and decoded as a chunk of their own.
    feed(100);
    manager_->finish();
    EXPECT_EQ(manager_->processedChunks(), 3);
}

TEST_F(StreamingNemotronAsrManagerTest, UsesTheFusedStageOnlyOfTheFolderItLoads) {
    ScriptedNemotronStreamingModels::Options fused;
    fused.fusedStage = true;
    fused.tokens = {{0, {{0, {1}}}}};
    load(fused);
    EXPECT_TRUE(manager_->usesFusedStage());
    feed(chunkSamples);
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    // The separate joint network recorded no input, so the transcript came from the fused stage
    // alone.
    EXPECT_TRUE(models_->decoderInputsSeen().empty());

    // Loading a folder without the fused stage must drop the one from before. Otherwise the
    // manager would keep decoding with a model of the earlier folder.
    ScriptedNemotronStreamingModels separate({});
    manager_->loadModelsFrom(separate.folder());
    EXPECT_FALSE(manager_->usesFusedStage());
}

// Without metadata the manager keeps its default of 224 frames instead of taking the 112-frame
// fallbacks used for an empty metadata object.
TEST_F(StreamingNemotronAsrManagerTest, KeepsItsGeometryWithoutMetadataAndResetsAfterCleanup) {
    ScriptedNemotronStreamingModels::Options options;
    options.metadata.clear();
    models_ = std::make_unique<ScriptedNemotronStreamingModels>(options);
    StreamingNemotronAsrManager manager(platform::ModelConfiguration{});
    // The 2240 ms geometry stays: its encoder input does not fit the scripted 1120 ms stages.
    EXPECT_ANY_THROW(manager.loadModelsFrom(models_->folder()));
    EXPECT_EQ(manager.config().chunkMelFrames, 224);

    loadTokens({{0, {{0, {1}}}}});
    feed(chunkSamples);
    manager_->processBufferedAudio();
    // Clears the chunk count and the transcript of the stream decoded just before.
    manager_->reset();
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    // Opened after the load, so its messages are not included and the cleanup line is the only one
    // expected. It also shows that a reset after the cleanup logs nothing.
    RecognizerLog log("NemotronStreaming");
    manager_->cleanup();
    manager_->reset();
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"StreamingNemotronAsrManager resources cleaned up"}));
    // Audio is still accepted after the cleanup. The error appears only when the buffered audio is
    // to be decoded, as with a manager that was not loaded yet.
    feed(chunkSamples);
    EXPECT_EQ(asrErrorMessage([&] { manager_->processBufferedAudio(); }),
              sonqua::ASRError::notInitialized().what());
}

} // namespace
