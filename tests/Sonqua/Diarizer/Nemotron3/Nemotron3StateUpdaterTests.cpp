/*
 * Feeds made-up model outputs to the Nemotron 3 state updater and checks how frames travel from
 * chunk to FIFO to speaker cache. Embeddings carry their frame number as value, so a test can read
 * from the state which frame ended up where. Each update appends the chunk's core frames to the
 * FIFO, pops the oldest into the cache when the FIFO overflows, and compresses the cache once it
 * would pass 264 frames. The state is carried from call to call, so the outputs must be built for
 * the cache and FIFO lengths it has just before the update.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StateUpdater.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"

namespace sonqua {
namespace {

constexpr std::size_t updaterTestDims = 512;
constexpr std::size_t updaterTestSpeakers = 8;
// Frame numbers start at 0 and are never negative, so -1 in the cache can only come from the
// silence embedding.
constexpr float updaterTestSilence = -1.0f;

// The model's outputs for one chunk fed with `fedFrames` cache and FIFO frames: frame t is slot t % 4
// (0.9, the others 0.05) unless `flat` gives every value; embeddings of chunk row j hold firstFrame + j.
struct UpdaterChunkOutputs {
    // chunkFrames rows of 512 values; the fed frames have no rows here.
    std::vector<float> embeddings;
    // One row of 8 speakers for each fed frame, followed by one for each chunk frame.
    std::vector<float> predictions;
    // Eight rows for each row of predictions, again with the fed frames first.
    std::vector<float> highRes;
};

UpdaterChunkOutputs updaterOutputs(std::size_t fedFrames, std::size_t chunkFrames, float firstFrame,
                                   std::optional<float> flat = std::nullopt) {
    UpdaterChunkOutputs outputs;
    const std::size_t rows = fedFrames + chunkFrames;
    for (std::size_t t = 0; t < rows; ++t) {
        for (std::size_t s = 0; s < updaterTestSpeakers; ++s) {
            // The active slot follows the row counted from the first fed frame, not the chunk:
            // with 9 fed frames the chunk's first row is t = 9, which is slot 1.
            outputs.predictions.push_back(flat ? *flat : (s == t % 4 ? 0.9f : 0.05f));
        }
    }
    for (std::size_t t = 0; t < rows * 8; ++t) {
        for (std::size_t s = 0; s < updaterTestSpeakers; ++s) {
            // As s stays below 10, each value is unique: row 3, speaker 5 gives 35. A shifted or
            // swapped range would therefore show.
            outputs.highRes.push_back(static_cast<float>(t * 10 + s));
        }
    }
    for (std::size_t j = 0; j < chunkFrames; ++j) {
        outputs.embeddings.insert(outputs.embeddings.end(), updaterTestDims,
                                  firstFrame + static_cast<float>(j));
    }
    return outputs;
}

Nemotron3ChunkResult updateWith(const Nemotron3StateUpdater& updater, Nemotron3StreamingState& state,
                                const UpdaterChunkOutputs& outputs, std::int64_t chunkFrames,
                                std::int64_t rc) {
    // The 0 is the left context, so the chunk's core runs from its first frame to chunkFrames -
    // rc.
    return updater.update(state, outputs.embeddings, chunkFrames, outputs.predictions, outputs.highRes, 0,
                          rc);
}

Nemotron3StateUpdater makeUpdater(const Nemotron3Config& config) {
    return Nemotron3StateUpdater(config, std::vector<float>(updaterTestDims, updaterTestSilence));
}

TEST(Nemotron3StateUpdaterTest, TheOfflineFirstChunkPopsThreeHundredAndCompresses) {
    const auto updater = makeUpdater(Nemotron3Config::offline());
    Nemotron3StreamingState state(Nemotron3Config::offline());
    const UpdaterChunkOutputs outputs = updaterOutputs(0, 380, 0);
    // 380 - 40 leaves 340 core frames. 300 of them move on to the cache and 40 stay in the FIFO;
    // as 300 > 264, the cache is compressed at once.
    const Nemotron3ChunkResult result = updateWith(updater, state, outputs, 380, 40);

    // 340 core frames * 8 high-resolution rows = 2720.
    EXPECT_EQ(result.frameCount, 2720);
    EXPECT_EQ(result.numSpeakers, 8);
    EXPECT_EQ(result.probabilities,
              std::vector<float>(outputs.highRes.begin(), outputs.highRes.begin() + 2720 * 8));
    // The FIFO keeps the core's last 40 frames (300 ..< 340).
    EXPECT_EQ(state.fifoLength, 40u);
    EXPECT_EQ(state.fifo[0], 300.0f);
    EXPECT_EQ(state.fifo[39 * updaterTestDims], 339.0f);
    // Frame 300 belongs to slot 300 % 4 = 0, so predictions move together with their embeddings.
    EXPECT_EQ(state.fifoPreds[0], 0.9f);
    EXPECT_EQ(state.spkcacheLength, 264u);
    EXPECT_TRUE(state.spkcacheCompressed);
    EXPECT_EQ(state.spkcache.size(), 264 * updaterTestDims);

    // Grouped by slot, slot 0's frames first in time order, each slot's block ending in silence.
    EXPECT_EQ(state.spkcache[0], 0.0f);
    EXPECT_EQ(state.spkcache[updaterTestDims], 4.0f);
    EXPECT_EQ(state.spkcachePreds[0], 0.9f);
    std::size_t silenceSlots = 0;
    for (std::size_t slot = 0; slot < 264; ++slot) {
        if (state.spkcache[slot * updaterTestDims] == updaterTestSilence) {
            ++silenceSlots;
            // A silence slot carries zero predictions, so it does not count as speech for a
            // speaker.
            EXPECT_EQ(state.spkcachePreds[slot * updaterTestSpeakers], 0.0f);
        }
    }
    // One silence frame per speaker; slots 4 to 7 never speak and keep nothing else.
    EXPECT_EQ(silenceSlots, 8u);
}

TEST(Nemotron3StateUpdaterTest, TheFastPresetFillsTheFifoAndCompressesAtTheSeventhPop) {
    const Nemotron3Config& config = Nemotron3Config::fast();
    const auto updater = makeUpdater(config);
    Nemotron3StreamingState state(config);
    std::vector<std::size_t> fifoLengths;
    std::vector<std::size_t> cacheLengths;
    std::vector<bool> compressed;
    for (int chunk = 0; chunk < 32; ++chunk) {
        // Read before the update, which changes both lengths; the predictions need a row for each
        // of these frames.
        const std::size_t fed = state.spkcacheLength + state.fifoLength;
        // 13 - 4 = 9 core frames per chunk, so chunk c starts at frame 9c and the 4 context frames
        // come again as core of the next chunk.
        const Nemotron3ChunkResult result =
            updateWith(updater, state, updaterOutputs(fed, 13, static_cast<float>(chunk * 9)), 13, 4);
        ASSERT_EQ(result.frameCount, 72);
        fifoLengths.push_back(state.fifoLength);
        cacheLengths.push_back(state.spkcacheLength);
        compressed.push_back(state.spkcacheCompressed);
    }
    // The fifth chunk would bring the FIFO to 36 + 9 = 45, above its 40, so 40 frames are popped
    // and 5 stay. The ninth does the same: 32 + 9 - 40 = 1.
    EXPECT_EQ(std::vector<std::size_t>(fifoLengths.begin(), fifoLengths.begin() + 9),
              (std::vector<std::size_t>{9, 18, 27, 36, 5, 14, 23, 32, 1}));
    EXPECT_EQ(std::vector<std::size_t>(cacheLengths.begin(), cacheLengths.begin() + 9),
              (std::vector<std::size_t>{0, 0, 0, 0, 40, 40, 40, 40, 80}));
    // Pops at chunks 5, 9, 14, 18, 23, 27 and 32: the seventh brings 240 + 40 > 264.
    EXPECT_EQ(cacheLengths[30], 240u);
    EXPECT_FALSE(compressed[30]);
    EXPECT_EQ(cacheLengths[31], 264u);
    EXPECT_TRUE(compressed[31]);
    // The FIFO keeps what follows the popped frames: the last chunk's core after its first frame.
    EXPECT_EQ(state.fifo[0], 31.0f * 9 + 1);
}

TEST(Nemotron3StateUpdaterTest, AnEmptyChunkMovesTheWholeFifoOn) {
    const Nemotron3Config& config = Nemotron3Config::fast();
    const auto updater = makeUpdater(config);
    Nemotron3StreamingState state(config);
    updateWith(updater, state, updaterOutputs(0, 13, 0), 13, 4);
    ASSERT_EQ(state.fifoLength, 9u);
    // Even without chunk frames the predictions hold rows for the 9 frames fed from the FIFO. The
    // FIFO is emptied although it is far from full.
    const Nemotron3ChunkResult result = updateWith(updater, state, updaterOutputs(9, 0, 0), 0, 0);
    EXPECT_EQ(result.frameCount, 0);
    EXPECT_TRUE(result.probabilities.empty());
    EXPECT_EQ(state.fifoLength, 0u);
    EXPECT_EQ(state.spkcacheLength, 9u);
    EXPECT_EQ(state.spkcache[8 * updaterTestDims], 8.0f);
    // The buffer keeps its full size and is zeroed; fifoLength alone tells how many frames are
    // valid.
    EXPECT_EQ(state.fifo, std::vector<float>(40 * updaterTestDims, 0.0f));
}

TEST(Nemotron3StateUpdaterTest, PredictionsAtOrBelowOneHalfLeaveOnlySilenceSlots) {
    const auto updater = makeUpdater(Nemotron3Config::offline());
    Nemotron3StreamingState state(Nemotron3Config::offline());
    // Every prediction is exactly 0.5, which does not count as speech: the threshold must be
    // exceeded.
    updateWith(updater, state, updaterOutputs(0, 380, 0, 0.5f), 380, 40);
    ASSERT_TRUE(state.spkcacheCompressed);
    EXPECT_EQ(state.spkcache, std::vector<float>(264 * updaterTestDims, updaterTestSilence));
    EXPECT_EQ(state.spkcachePreds, std::vector<float>(264 * updaterTestSpeakers, 0.0f));
}

TEST(Nemotron3StateUpdaterTest, TopKFillsMissingScoresWithDisabledSlotsAndBoostsTheEarliestTies) {
    const auto updater = makeUpdater(Nemotron3Config::offline());
    const float minus = -std::numeric_limits<float>::infinity();
    // Three frames; only slot 1 has finite scores (frames 0 and 2), the last frame is a silence frame.
    std::vector<float> scores(3 * updaterTestSpeakers, minus);
    scores[0 * updaterTestSpeakers + 1] = 1.0f;
    scores[2 * updaterTestSpeakers + 1] = 2.0f;
    scores[1 * updaterTestSpeakers + 1] = 0.5f;
    // Five slots are asked for but three scores are finite. Chosen frames come back in time order,
    // not by score, and disabled slots have index 0, so isDisabled must be checked before an index
    // is used.
    const Nemotron3StateUpdater::TopK top = updater.topKIndices(scores, 3, 5);
    // Slot 1's frames 0, 1 and the silence frame 2, then two empty slots.
    EXPECT_EQ(top.indices, (std::vector<std::size_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(top.isDisabled, (std::vector<bool>{false, false, true, true, true}));

    // All four frames tie, and two per speaker are to be boosted. The earliest two win, and each
    // gains ln 2 = 0.6931472.
    std::vector<float> ties(4 * updaterTestSpeakers, 1.0f);
    Nemotron3StateUpdater::boostTopKScores(ties, 4, 2, 1.0f);
    const float boosted = 1.0f + 0.6931472f;
    EXPECT_EQ(ties[0], boosted);
    EXPECT_EQ(ties[1 * updaterTestSpeakers], boosted);
    EXPECT_EQ(ties[2 * updaterTestSpeakers], 1.0f);
    EXPECT_EQ(ties[3 * updaterTestSpeakers], 1.0f);
}

TEST(Nemotron3StateUpdaterTest, OutputsShorterThanTheirFramesAreRefusedWithoutAChange) {
    const Nemotron3Config& config = Nemotron3Config::fast();
    const auto updater = makeUpdater(config);
    Nemotron3StreamingState state(config);
    updateWith(updater, state, updaterOutputs(0, 13, 0), 13, 4);
    // A full copy, compared after each refused update to show that lengths, buffers and flags were
    // left alone.
    const Nemotron3StreamingState before = state;

    UpdaterChunkOutputs shortPredictions = updaterOutputs(9, 13, 9);
    // 9 fed + 9 core frames need 18 rows; 17 is one short. The embeddings below likewise have 8
    // rows for 9 core frames.
    shortPredictions.predictions.resize(17 * updaterTestSpeakers);
    UpdaterChunkOutputs shortHighRes = updaterOutputs(9, 13, 9);
    shortHighRes.highRes.resize(100);
    UpdaterChunkOutputs shortEmbeddings = updaterOutputs(9, 13, 9);
    shortEmbeddings.embeddings.resize(8 * updaterTestDims);
    for (const UpdaterChunkOutputs* outputs : {&shortPredictions, &shortHighRes, &shortEmbeddings}) {
        try {
            updateWith(updater, state, *outputs, 13, 4);
            // Without this, an update that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Nemotron3Error& error) {
            EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::invalidState) << error.what();
        }
        EXPECT_EQ(state, before);
    }
    EXPECT_EQ(std::string(Nemotron3Error::invalidState("x").what()),
              "Invalid Nemotron 3 diarization state: x");
    // A context longer than the chunk, and a short silence embedding, are refused as well.
    EXPECT_THROW(updater.update(state, {}, 13, {}, {}, 10, 10), Nemotron3Error);
    // Construction accepts the 10 values; the length is checked when the updater is used.
    const Nemotron3StateUpdater shortSilence(config, std::vector<float>(10, 0.0f));
    EXPECT_THROW(updateWith(shortSilence, state, updaterOutputs(9, 13, 9), 13, 4), Nemotron3Error);
}

} // namespace
} // namespace sonqua
