/*
 * Drives the offline embedding extractor end to end with scripted models: segmentation windows go
 * in through a stream, and timed speaker embeddings come out. The helpers at the top build
 * per-frame speaker weights, wrap them in windows, fill and close a stream, and run the extractor
 * over one shared 30-second recording. The tests then check which speaker masks survive, how
 * frames become times, how work is batched or reused, and how errors and cancellation leave the
 * call. The scripted models record what they were run on, so many checks count model runs as well
 * as results. Those records belong to one models object, which is why a test that counts runs
 * starts with a fresh one.
 */
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtraction.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedOfflineDiarizerModels;
using ChunkStream = platform::AsyncThrowingStream<SegmentationChunk>;

constexpr std::size_t extractionFrames = 589;
// One frame is 10 / 589, about 0.017 s, so a full set of frames spans exactly ten seconds.
constexpr double extractionFrameSeconds = 10.0 / 589;

// Per frame, one weight per local speaker: speaker s is active on the extractionFrames [begin, end) of its
// range.
std::vector<std::vector<float>>
speakerActivity(std::size_t frameCount, const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    // Every frame gets its own row, all zeros until a range marks it. Indexing is unchecked, so no
    // range may end past frameCount. An equal begin and end, such as {0, 0}, leaves that speaker
    // present but silent, and ranges may overlap to make two speakers talk at once.
    std::vector<std::vector<float>> weights(frameCount, std::vector<float>(ranges.size(), 0.0f));
    for (std::size_t s = 0; s < ranges.size(); ++s) {
        for (std::size_t f = ranges[s].first; f < ranges[s].second; ++f) {
            weights[f][s] = 1.0f;
        }
    }
    return weights;
}

SegmentationChunk extractionChunk(std::int64_t index, double offset, std::vector<std::vector<float>> weights,
                                  double frameDuration = extractionFrameSeconds) {
    SegmentationChunk chunk;
    chunk.chunkIndex = index;
    chunk.chunkOffsetSeconds = offset;
    chunk.frameDuration = frameDuration;
    chunk.speakerWeights = std::move(weights);
    return chunk;
}

ChunkStream extractionStream(std::vector<SegmentationChunk> chunks) {
    // The stream is filled and closed before anyone reads it, so the tests need no second thread.
    // This relies on the stream buffering what was yielded.
    auto [stream, continuation] = ChunkStream::makeStream();
    for (auto& chunk : chunks) {
        continuation.yield(std::move(chunk));
    }
    // Without this the reader would have no end to reach after the last window.
    continuation.finish();
    // A structured binding is not eligible for copy elision, so the stream is moved out
    // explicitly.
    return std::move(stream);
}

OfflineEmbeddingExtractor extractionExtractor(const ScriptedOfflineDiarizerModels& models,
                                              const OfflineDiarizerConfig& config = {}) {
    // The models are loaded anew for each extractor, but their runs are recorded in the same
    // scripted object. Two extractors built from one object therefore add to the same counts.
    return OfflineEmbeddingExtractor(
        platform::Model::load(models.bundle("FBank")), platform::Model::load(models.bundle("Embedding")),
        PLDATransform(platform::Model::load(models.bundle("PldaRho")), {}), config);
}

const ArrayAudioSampleSource& extractionAudio() {
    // 30 s at 16 kHz, 480000 samples. It is built once and shared by the tests, which is sound
    // because it is const. Its length matters: windows that start after 30 s have no audio.
    static const ArrayAudioSampleSource audio(std::vector<float>(16000 * 30, 0.25f));
    return audio;
}

std::vector<TimedEmbedding> extractChunks(const OfflineEmbeddingExtractor& extractor,
                                          std::vector<SegmentationChunk> chunks) {
    // The extractor takes the stream as an lvalue and consumes it, so it is kept in a local until
    // the call has returned.
    ChunkStream stream = extractionStream(std::move(chunks));
    return extractor.extractEmbeddings(extractionAudio(), stream);
}

template <class Work> std::string extractionFailure(Work work) {
    // Only exceptions derived from std::exception become text; anything else passes through and
    // fails the test. The fixed answer for a call that did not throw cannot match an expected
    // message.
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

TEST(OfflineEmbeddingExtractionTest, AMaskNeedsAFifthOfTheWindowFreeOfOverlap) {
    ScriptedOfflineDiarizerModels models;
    const auto extractor = extractionExtractor(models);
    // 0.2 × 589 = 117.8 extractionFrames: 117 is too few even though one second (59 extractionFrames) would
    // do.
    EXPECT_TRUE(
        extractChunks(extractor, {extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 117}}))})
            .empty());
    const auto enough =
        extractChunks(extractor, {extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 118}}))});
    // The end frame is inclusive, so 118 active frames starting at 0 end at 117. The rho values
    // are compared with 0.1f widened to double, because 0.1f and 0.1 are different numbers once
    // widened.
    ASSERT_EQ(enough.size(), 1u);
    EXPECT_EQ(enough[0].startFrame, 0);
    EXPECT_EQ(enough[0].endFrame, 117);
    EXPECT_EQ(enough[0].embedding256, std::vector<float>(256, 0.1f));
    EXPECT_EQ(enough[0].rho128, std::vector<double>(128, static_cast<double>(0.1f)));

    // Speaker 1 overlaps speaker 0 on extractionFrames 200-349: both lose them, and speaker 1 keeps too
    // little.
    const auto overlapped = extractChunks(
        extractor, {extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 350}, {200, 350}}))});
    // Removing the 150 shared frames leaves speaker 0 with 350 - 150 = 200, above 117.8, and
    // speaker 1 with none. The surviving mask ends at frame 199, not 349, since the result carries
    // the reduced weights.
    ASSERT_EQ(overlapped.size(), 1u);
    EXPECT_EQ(overlapped[0].speakerIndex, 0);
    EXPECT_EQ(overlapped[0].endFrame, 199);
    EXPECT_EQ(std::count(overlapped[0].frameWeights.begin(), overlapped[0].frameWeights.end(), 1.0f), 200);
}

TEST(OfflineEmbeddingExtractionTest, ACleanMaskShorterThanTheMinimumFallsBackToTheRawOne) {
    ScriptedOfflineDiarizerModels models;
    OfflineDiarizerConfig config;
    // 5 s divided by 10 / 589 s per frame is 294.5, hence 295.
    config.embedding.minSegmentDurationSeconds = 5.0; // 295 extractionFrames
    // Created before the extraction so that the lines written during it are captured.
    tamsel::testing::RecognizerLog log("OfflineEmbedding");
    const auto results =
        extractChunks(extractionExtractor(models, config),
                      {extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 350}, {200, 350}}))});
    // Speaker 0 has 200 frames without overlap, fewer than 295, but 350 raw ones, so the raw mask
    // is used and its overlap stays in. Speaker 1 has only 150 raw frames, so falling back does
    // not help it and it is counted as empty.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].endFrame, 349);
    // The expected mask is the raw activity, overlap included: 350 ones and then zeros.
    std::vector<float> raw(extractionFrames, 0.0f);
    std::fill_n(raw.begin(), 350, 1.0f);
    EXPECT_EQ(results[0].frameWeights, raw);
    EXPECT_TRUE(hasLine(log.messages(),
                        "Embedding masks generated: 1 (meanActiveFrames=350.00, fallbackMasks=1, "
                        "emptyMasks=1)"));
}

TEST(OfflineEmbeddingExtractionTest, TimesComeFromTheOffsetAndTheActiveFrames) {
    ScriptedOfflineDiarizerModels models;
    const auto results = extractChunks(extractionExtractor(models),
                                       {extractionChunk(3, 2.0, speakerActivity(100, {{10, 50}}), 0.02)});
    // Forty of 100 frames are active, above the fifth that is needed here. The threshold follows
    // the window's own frame count, not the 589 of the model.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].chunkIndex, 3);
    EXPECT_EQ(results[0].startFrame, 10);
    EXPECT_EQ(results[0].endFrame, 49);
    // Start is 2.0 + 10 × 0.02 = 2.2. The end is taken after the last active frame, 2.0 + (49 + 1)
    // × 0.02 = 3.0, although endFrame itself is inclusive.
    EXPECT_DOUBLE_EQ(results[0].startTime, 2.2);
    EXPECT_DOUBLE_EQ(results[0].endTime, 3.0);
    // The result keeps the mask at the window's own resolution of 100 frames; only the model input
    // is resampled.
    EXPECT_EQ(results[0].frameWeights.size(), 100u);
    // The model takes 589 weights: the mask was resampled to them.
    ASSERT_EQ(models.embeddingWeights().size(), 1u);
    EXPECT_EQ(models.embeddingWeights()[0].size(), extractionFrames);

    // A window without extractionFrames, one past the end of the audio and one with no usable offset or frame
    // duration.
    const auto resolved = extractChunks(
        extractionExtractor(models),
        {extractionChunk(0, 0, {}), extractionChunk(1, 31.0, speakerActivity(extractionFrames, {{0, 589}})),
         extractionChunk(2, std::nan(""), speakerActivity(extractionFrames, {{0, 589}}), 0),
         // So far past the end that its sample position does not fit an integer.
         extractionChunk(3, 1e30, speakerActivity(extractionFrames, {{0, 589}}))});
    // Three of the four windows are dropped without an error. The window with the NaN offset and
    // zero frame duration survives because both values can be replaced.
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].chunkIndex, 2);
    // The offset falls back to index times window length, 2 × 10 s = 20 s, and the frame duration
    // to the window length over its 589 frames, so full activity ends at 30 s.
    EXPECT_DOUBLE_EQ(resolved[0].startTime, 20.0);
    EXPECT_DOUBLE_EQ(resolved[0].endTime, 30.0);
}

TEST(OfflineEmbeddingExtractionTest, RowsShorterThanTheFirstReadAsZeros) {
    ScriptedOfflineDiarizerModels models;
    auto weights = speakerActivity(extractionFrames, {{0, 300}, {300, 589}});
    // From frame 400 on, the rows have no entry for speaker 1. Reading them by the width of the
    // first row must not run past their end.
    for (std::size_t f = 400; f < extractionFrames; ++f) {
        weights[f].resize(1);
    }
    const auto results =
        extractChunks(extractionExtractor(models), {extractionChunk(0, 0, std::move(weights))});
    // Speaker 1 was given 289 frames, which would have been enough, but only 100 remain against
    // the 117.8 needed. A second result would mean that the missing entries were read as activity.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].speakerIndex, 0);
    // Speaker 1 keeps only frames 300-399: fewer than a fifth of the window.
}

TEST(OfflineEmbeddingExtractionTest, PldaRunsInBatchesAndResultsKeepWindowThenSpeakerOrder) {
    ScriptedOfflineDiarizerModels models;
    OfflineDiarizerConfig config;
    config.embedding.batchSize = 3;
    // Three turns of 196 frames that do not touch: each passes the 117.8 limit, so such a window
    // yields three embeddings.
    const auto three = speakerActivity(extractionFrames, {{0, 196}, {196, 392}, {392, 588}});
    // The windows give 3 + 3 + 1 = 7 embeddings, which a batch size of 3 splits into 3, 3 and 1.
    // With a single-embedding run ahead of each batch, the recorded sizes are 1, 3, 1, 3, 1, 1.
    const auto results =
        extractChunks(extractionExtractor(models, config),
                      {extractionChunk(0, 0, three), extractionChunk(1, 2, three),
                       extractionChunk(2, 4, speakerActivity(extractionFrames, {{0, 0}, {0, 300}}))});
    // Every transform call warms up on one embedding first.
    EXPECT_EQ(models.pldaBatchSizes(), (std::vector<std::size_t>{1, 3, 1, 3, 1, 1}));
    // Order is checked through index pairs. The silent speaker 0 of window 2 gives no result, and
    // speaker 1 keeps its own index instead of moving up to 0.
    std::vector<std::pair<std::int64_t, std::int64_t>> order;
    for (const auto& result : results) {
        order.emplace_back(result.chunkIndex, result.speakerIndex);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                         {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 1}}));
}

TEST(OfflineEmbeddingExtractionTest, ARepeatedMaskReusesItsEmbeddingWithinOneFbankBatchOnly) {
    OfflineDiarizerConfig config;
    // Identical masks have a cosine of 1, above this threshold, so the second one can be skipped.
    config.embedding.skipStrategy = OfflineDiarizerConfig::MaskSimilarity{0.95f};
    const auto same = speakerActivity(extractionFrames, {{0, 300}});
    {
        ScriptedOfflineDiarizerModels models;
        tamsel::testing::RecognizerLog log("OfflineEmbedding");
        const auto results = extractChunks(extractionExtractor(models, config),
                                           {extractionChunk(0, 0, same), extractionChunk(1, 2, same)});
        ASSERT_EQ(results.size(), 2u);
        // Two results come from a single embedding run. Only the vector is reused: the start time
        // below still comes from the second window's own offset of 2 s.
        EXPECT_EQ(models.embeddingWeights().size(), 1u);
        EXPECT_EQ(results[1].embedding256, results[0].embedding256);
        EXPECT_DOUBLE_EQ(results[1].startTime, 2.0);
        const auto messages = log.messages();
        const auto timing = std::find_if(messages.begin(), messages.end(), [](const std::string& line) {
            return line.starts_with("Embedding timings: ");
        });
        // Stops the test here if the line is absent, since the iterator is dereferenced next.
        ASSERT_NE(timing, messages.end());
        EXPECT_TRUE(timing->ends_with("batches(fbank=1, plda=1), skipped=1/2")) << *timing;
    }
    {
        // With one window per FBank batch, the two equal masks fall into different batches, so
        // both are embedded and the count becomes 2.
        config.embedding.batchSize = 1;
        ScriptedOfflineDiarizerModels models;
        EXPECT_EQ(extractChunks(extractionExtractor(models, config),
                                {extractionChunk(0, 0, same), extractionChunk(1, 2, same)})
                      .size(),
                  2u);
        EXPECT_EQ(models.embeddingWeights().size(), 2u);
    }
}

TEST(OfflineEmbeddingExtractionTest, ARhoCountThatDiffersFromTheBatchEndsTheCall) {
    ScriptedOfflineDiarizerModels models;
    OfflineDiarizerConfig config;
    config.embedding.batchSize = 3;
    const auto extractor = extractionExtractor(models, config);
    const auto three = speakerActivity(extractionFrames, {{0, 196}, {196, 392}, {392, 588}});
    ChunkStream stream = extractionStream({extractionChunk(0, 0, three)});
    // The transform is passed in as a function, so the row count can be made wrong without
    // touching a model. Three embeddings go in and two rows come back, which must stop the run
    // before rows are paired with the wrong speakers.
    OfflineEmbeddingExtraction shortTransform(
        extractor, [](const std::vector<std::vector<float>>& embeddings, std::stop_token) {
            return std::vector<std::vector<double>>(embeddings.size() - 1, std::vector<double>(128));
        });
    EXPECT_EQ(extractionFailure([&] { shortTransform.run(extractionAudio(), stream, {}); }),
              "Processing failed: PldaRho batch size mismatch (expected 3, got 2)");

    // A PldaRho model that answers short fails in the transform, naming its output.
    ScriptedOfflineDiarizerModels shortModels({.rhoRowsShort = 1});
    // Three embeddings of 128 values need 384; one row fewer leaves 256, the number in the
    // message.
    EXPECT_EQ(extractionFailure([&] {
                  extractChunks(extractionExtractor(shortModels, config), {extractionChunk(0, 0, three)});
              }),
              "Processing failed: PldaRho output \"rho\" holds 256 values, expected at least 384");
}

TEST(OfflineEmbeddingExtractionTest, AnEmptyStreamOnlyWarmsUp) {
    ScriptedOfflineDiarizerModels models;
    tamsel::testing::RecognizerLog log("OfflineEmbedding");
    EXPECT_TRUE(extractChunks(extractionExtractor(models), {}).empty());
    // The single FBank run happens although no window arrived. The embedding and PLDA models stay
    // unused, as the next two checks show.
    EXPECT_EQ(models.fbankCalls(), 1u);
    EXPECT_TRUE(models.embeddingWeights().empty());
    EXPECT_TRUE(models.pldaBatchSizes().empty());
    const auto messages = log.messages();
    EXPECT_TRUE(hasLine(messages, "Embedding extractor produced no valid speaker masks"));
    EXPECT_FALSE(hasLine(messages, "Embedding timings: "));
}

TEST(OfflineEmbeddingExtractionTest, TheStreamsErrorAndCancellationEndTheCall) {
    ScriptedOfflineDiarizerModels models;
    const auto extractor = extractionExtractor(models);
    {
        auto [stream, continuation] = ChunkStream::makeStream();
        continuation.yield(extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 300}})));
        // The error is stored behind a window that was already yielded. It must reach the caller
        // with its own text, without the "Processing failed" prefix and without partial results.
        continuation.finish(std::make_exception_ptr(std::runtime_error("segmentation broke")));
        EXPECT_EQ(extractionFailure([&] { extractor.extractEmbeddings(extractionAudio(), stream); }),
                  "segmentation broke");
    }
    {
        auto [stream, continuation] = ChunkStream::makeStream();
        continuation.yield(extractionChunk(0, 0, speakerActivity(extractionFrames, {{0, 300}})));
        // The stream is deliberately left open and the stop is requested before the call, so the
        // exception has to come from the token and not from the end of the stream.
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(extractor.extractEmbeddings(extractionAudio(), stream, stop.get_token()),
                     platform::CancellationError);
    }
}

TEST(OfflineEmbeddingExtractionTest, AFinishedSegmentationIsStreamedWindowByWindow) {
    ScriptedOfflineDiarizerModels models;
    SegmentationOutput segmentation;
    // Three windows but only two offsets, and the middle window has no frames. This covers both
    // gaps that a finished segmentation may have.
    segmentation.numChunks = 3;
    segmentation.frameDuration = extractionFrameSeconds;
    segmentation.speakerWeights = {
        speakerActivity(extractionFrames, {{0, 300}}), {}, speakerActivity(extractionFrames, {{0, 300}})};
    segmentation.chunkOffsets = {0.0, 2.0};
    const auto results =
        extractionExtractor(models).extractEmbeddings(std::vector<float>(16000 * 30), segmentation);
    // The empty window yields nothing, yet the last result keeps index 2 because indices are
    // positions in the segmentation, not a count of results.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].chunkIndex, 2);
    // No offset for window 2: one window length per index.
    EXPECT_DOUBLE_EQ(results[1].startTime, 20.0);
}

} // namespace
} // namespace sonqua
