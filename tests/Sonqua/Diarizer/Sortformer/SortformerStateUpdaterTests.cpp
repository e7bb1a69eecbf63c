/*
 * Tests how streaming state moves from chunk to FIFO to speaker cache, and how a full cache is
 * compressed. A small driver imitates the diarizer: it builds each chunk, makes up predictions for
 * the frames the state holds, and calls the updater. Each embedding carries its recording frame
 * number, so a test can tell which frame sits in any slot. The later tests call the compressor
 * directly to check its selection, tie and boost rules.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerStateUpdater.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/SpeakerCacheCompressor.h"

namespace sonqua {
namespace {

// Width of one embedding row. Row r of a flat embedding vector starts at r * updaterDims, and its
// first value is enough to identify the frame.
constexpr std::size_t updaterDims = 512;
constexpr std::size_t updaterSpeakers = 4;
// Embedding values of recording frame t are t + this, so that no frame looks like an empty slot.
constexpr float frameOffset = 1000.0f;

using FramePredictions = std::function<std::array<float, 4>(std::int64_t frame)>;

// Frame t spoken by slot t % 4 alone.
std::array<float, 4> roundRobin(std::int64_t frame) {
    // The floor of 0.05 keeps a spoken frame from having all-zero predictions, which mark a
    // silence slot in the compressed cache.
    std::array<float, 4> p{0.05f, 0.05f, 0.05f, 0.05f};
    p[static_cast<std::size_t>(frame % 4)] = 0.9f;
    return p;
}

// Feeds a stream chunk by chunk as the diarizer does: each chunk has `left` frames of context (none
// for the first), `core` new frames and `right` frames of look-ahead; the model's predictions cover
// the cache and FIFO frames (by the recording frame their embedding names), then the chunk's frames.
class UpdaterStream {
public:
    UpdaterStream(const SortformerConfig& config, FramePredictions predictions)
        : config_(config), updater_(config), state_(config), predictions_(std::move(predictions)) {}

    // Gives the rows in the order the updater reads them: cache, FIFO, chunk. It changes nothing,
    // so a test can call it before next() to learn what the model will say, or edit the result and
    // pass it to the updater itself.
    std::vector<float> modelPredictions(std::int64_t firstChunkFrame, std::size_t chunkFrames) const {
        std::vector<float> preds;
        const auto addFrame = [&](std::int64_t frame) {
            const auto p = predictions_(frame);
            preds.insert(preds.end(), p.begin(), p.end());
        };
        for (std::size_t r = 0; r < state_.spkcacheLength; ++r) {
            // Subtracting the offset turns an embedding back into its frame number: 1005 becomes
            // frame 5.
            addFrame(static_cast<std::int64_t>(state_.spkcache[r * updaterDims] - frameOffset));
        }
        for (std::size_t r = 0; r < state_.fifoLength; ++r) {
            addFrame(static_cast<std::int64_t>(state_.fifo[r * updaterDims] - frameOffset));
        }
        for (std::size_t j = 0; j < chunkFrames; ++j) {
            addFrame(firstChunkFrame + static_cast<std::int64_t>(j));
        }
        return preds;
    }

    // Advances by chunkLen new frames while the chunks themselves overlap. With 6 new frames, 1 of
    // left context and 7 of look-ahead, the first chunk covers frames 0 to 12 and the second
    // frames 5 to 18.
    StreamingUpdateResult next() {
        // No audio comes before the first chunk, so it has no left context and is one frame
        // shorter, 13 instead of 14.
        const int left = chunks_ == 0 ? 0 : config_.chunkLeftContext;
        const std::size_t chunkFrames =
            static_cast<std::size_t>(left + config_.chunkLen + config_.chunkRightContext);
        const std::int64_t first = nextCore_ - left;
        std::vector<float> chunk;
        for (std::size_t j = 0; j < chunkFrames; ++j) {
            chunk.insert(chunk.end(), updaterDims,
                         static_cast<float>(first + static_cast<std::int64_t>(j)) + frameOffset);
        }
        // Must run before the update, because the predictions have to describe the cache and FIFO
        // as the model saw them, not as the update leaves them.
        const std::vector<float> preds = modelPredictions(first, chunkFrames);
        ++chunks_;
        nextCore_ += config_.chunkLen;
        return updater_.streamingUpdate(state_, chunk, preds, left, config_.chunkRightContext);
    }

    // A reference to the live state: what a test reads through it changes with each later next().
    SortformerStreamingState& state() { return state_; }
    SortformerStateUpdater& updater() { return updater_; }

private:
    SortformerConfig config_;
    SortformerStateUpdater updater_;
    SortformerStreamingState state_;
    FramePredictions predictions_;
    int chunks_ = 0;
    std::int64_t nextCore_ = 0;
};

// Returns the message of the SortformerError, or nothing when the update succeeds, in which case
// the comparison with an expected message fails.
std::string updateError(const std::function<void()>& update) {
    try {
        update();
    } catch (const SortformerError& error) {
        return error.what();
    }
    return "";
}

// Of the 13 frames, the 6 core frames are confirmed and the 7 of look-ahead are tentative. At 4
// values a frame the split falls at value 24. Only the confirmed frames enter the FIFO.
TEST(SortformerStateUpdaterTest, TheFirstChunkFillsTheFifoAndSplitsConfirmedFromTentative) {
    UpdaterStream stream(SortformerConfig::defaultConfig(), roundRobin);
    const std::vector<float> preds = stream.modelPredictions(0, 13);
    const StreamingUpdateResult result = stream.next();
    EXPECT_EQ(result.numSpeakers, 4);
    EXPECT_EQ(result.confirmed, std::vector<float>(preds.begin(), preds.begin() + 24));
    EXPECT_EQ(result.tentative, std::vector<float>(preds.begin() + 24, preds.end()));
    const SortformerStreamingState& state = stream.state();
    EXPECT_EQ(state.fifoLength, 6u);
    EXPECT_EQ(state.fifo.size(), 6 * updaterDims);
    EXPECT_EQ(state.fifo[5 * updaterDims], 5 + frameOffset);
    ASSERT_TRUE(state.fifoPreds);
    EXPECT_EQ(*state.fifoPreds, result.confirmed);
    EXPECT_EQ(state.spkcacheLength, 0u);
    // The cache has no predictions of its own before its first compression, and several loops
    // below use that to detect it.
    EXPECT_FALSE(state.spkcachePreds);
}

TEST(SortformerStateUpdaterTest, FifoFramesAlwaysCarryTheNewestPredictions) {
    UpdaterStream stream(SortformerConfig::defaultConfig(), roundRobin);
    stream.next();
    // The model now sees frame 0 (in the FIFO) as slot 3's.
    SortformerStreamingState& state = stream.state();
    // Same range as the second chunk of next(), but called by hand so that the predictions can be
    // altered. The cache is empty, so the first four values belong to FIFO frame 0, whose stored
    // score was 0.9 for slot 0.
    std::vector<float> preds = stream.modelPredictions(5, 14);
    preds[0] = 0.1f;
    preds[3] = 0.8f;
    std::vector<float> chunk(14 * updaterDims, 0.0f);
    stream.updater().streamingUpdate(state, chunk, preds, 1, 7);
    ASSERT_TRUE(state.fifoPreds);
    EXPECT_EQ((*state.fifoPreds)[0], 0.1f);
    EXPECT_EQ((*state.fifoPreds)[3], 0.8f);
    // The 6 frames already held plus the 6 new core frames; the one frame of left context is not
    // added a second time.
    EXPECT_EQ(state.fifoLength, 12u);
}

TEST(SortformerStateUpdaterTest,
     WithTheDefaultsTheFifoOverflowsAtTheSeventhChunkAndTheCacheAtTheSeventhTransfer) {
    UpdaterStream stream(SortformerConfig::defaultConfig(), roundRobin);
    std::vector<std::size_t> fifoLengths;
    std::vector<std::size_t> cacheLengths;
    for (int chunk = 0; chunk < 7; ++chunk) {
        stream.next();
        fifoLengths.push_back(stream.state().fifoLength);
        cacheLengths.push_back(stream.state().spkcacheLength);
    }
    // Each chunk adds 6 frames. The seventh makes 36 + 6 = 42, more than the 40 allowed, so 31
    // leave and 11 stay.
    EXPECT_EQ(fifoLengths, (std::vector<std::size_t>{6, 12, 18, 24, 30, 36, 11}));
    EXPECT_EQ(cacheLengths, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 31}));
    // The 31 oldest frames moved, oldest first; the FIFO keeps frames 31 to 41.
    EXPECT_EQ(stream.state().spkcache[30 * updaterDims], 30 + frameOffset);
    // The frame after the last one moved, so none is lost or held twice at the border between
    // cache and FIFO.
    EXPECT_EQ(stream.state().fifo[0], 31 + frameOffset);
    EXPECT_FALSE(stream.state().spkcachePreds);

    // Transfers come every five chunks from then on; the seventh brings the cache to 217 > 188.
    std::vector<std::size_t> transfers{31};
    // Runs until the first compression. The length also changes in that step, from 186 to 188, so
    // the compressed size is recorded as the last entry.
    while (!stream.state().spkcachePreds) {
        const std::size_t before = stream.state().spkcacheLength;
        stream.next();
        if (stream.state().spkcacheLength != before) {
            transfers.push_back(stream.state().spkcacheLength);
        }
    }
    EXPECT_EQ(transfers, (std::vector<std::size_t>{31, 62, 93, 124, 155, 186, 188}));
    const SortformerStreamingState& state = stream.state();
    ASSERT_EQ(state.spkcacheLength, 188u);
    ASSERT_EQ(state.spkcache.size(), 188 * updaterDims);
    ASSERT_EQ(state.spkcachePreds->size(), 188 * updaterSpeakers);

    // Grouped by speaker in time order, each group closed by its three silence slots.
    std::vector<int> owners;
    for (std::size_t slot = 0; slot < 188; ++slot) {
        const float* p = state.spkcachePreds->data() + slot * updaterSpeakers;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) {
            EXPECT_EQ(state.spkcache[slot * updaterDims], state.meanSilenceEmbedding[0]);
            owners.push_back(-1);
            continue;
        }
        const int owner = static_cast<int>(std::max_element(p, p + 4) - p);
        EXPECT_EQ(static_cast<std::int64_t>(state.spkcache[slot * updaterDims] - frameOffset) % 4, owner);
        owners.push_back(owner);
    }
    // Four speakers with 3 silence slots each make 12, which leaves 176 slots, 44 for each
    // speaker.
    EXPECT_EQ(std::count(owners.begin(), owners.end(), -1), 12);
    std::vector<int> groups;
    for (std::size_t slot = 0; slot < owners.size(); ++slot) {
        // Consecutive slots of one speaker collapse into one entry. Silence slots are skipped, and
        // a speaker who turned up again after another would add a second entry and fail the check
        // below.
        if (owners[slot] >= 0 && (groups.empty() || groups.back() != owners[slot])) {
            groups.push_back(owners[slot]);
        }
        if (owners[slot] == -1) {
            ASSERT_TRUE(slot > 0);
        }
    }
    EXPECT_EQ(groups, (std::vector<int>{0, 1, 2, 3}));
    for (std::size_t group = 0; group < 4; ++group) {
        // The three slots before the next group's first frame (or the end) are silence.
        const auto next =
            group == 3 ? owners.end() : std::find(owners.begin(), owners.end(), static_cast<int>(group + 1));
        // `next` points just past the group, so the three slots before it are the group's tail.
        EXPECT_EQ(std::vector<int>(next - 3, next), std::vector<int>(3, -1)) << group;
    }
}

TEST(SortformerStateUpdaterTest, ACacheOfOnlyWeakPredictionsCompressesToTheSilenceMean) {
    // Every frame is silent (sum 0.16 < 0.2): all of them feed the silence mean and none can be kept.
    UpdaterStream stream(SortformerConfig::defaultConfig(), [](std::int64_t) {
        return std::array<float, 4>{0.04f, 0.04f, 0.04f, 0.04f};
    });
    while (!stream.state().spkcachePreds) {
        stream.next();
    }
    const SortformerStreamingState& state = stream.state();
    // Seven transfers of 31 frames. Frames are counted when they leave the FIFO, so those still
    // waiting in it are not included.
    EXPECT_EQ(state.silenceFrameCount, 217u);
    // The mean of frames 0 to 216.
    EXPECT_NEAR(state.meanSilenceEmbedding[0], 108 + frameOffset, 0.01f);
    std::vector<float> expected;
    for (std::size_t slot = 0; slot < 188; ++slot) {
        expected.insert(expected.end(), state.meanSilenceEmbedding.begin(), state.meanSilenceEmbedding.end());
    }
    EXPECT_EQ(state.spkcache, expected);
    // Silence slots get zero predictions and not the 0.04 of the frames behind them.
    EXPECT_EQ(*state.spkcachePreds, std::vector<float>(188 * updaterSpeakers, 0.0f));
}

// Pins the threshold as strict: a sum equal to 0.2 does not count as silence.
TEST(SortformerStateUpdaterTest, OnlyFramesSummingBelowTheThresholdFeedTheSilenceMean) {
    // Popped frames alternate between sums of 0.19 and exactly 0.2.
    UpdaterStream stream(SortformerConfig::defaultConfig(), [](std::int64_t frame) {
        // Doubling a float is exact, so 0.1f + 0.1f is the very value 0.2f and the odd frames sit
        // right on the limit.
        return frame % 2 == 0 ? std::array<float, 4>{0.19f, 0.0f, 0.0f, 0.0f}
                              : std::array<float, 4>{0.1f, 0.1f, 0.0f, 0.0f};
    });
    for (int chunk = 0; chunk < 7; ++chunk) {
        stream.next();
    }
    // Frames 0, 2, …, 30 of the 31 moved.
    EXPECT_EQ(stream.state().silenceFrameCount, 16u);
    // The even numbers from 0 to 30 average 15. Counting the odd frames below 30 as well would
    // give the same mean, so the count of 16 above is what tells the two apart.
    EXPECT_NEAR(stream.state().meanSilenceEmbedding[0], 15 + frameOffset, 0.01f);
}

TEST(SortformerStateUpdaterTest, AnOverflowMovesAWholePeriodOrTheWholeFifo) {
    struct Overflow {
        int fifoLen;
        std::size_t fifoAfter;
        std::size_t cacheAfter;
    };
    // FIFO 40: the seventh chunk overflows by 2 and moves 31. FIFO 10 (period clamped to 16): the
    // second chunk brings 12 frames and moves all of them.
    for (const Overflow& overflow : {Overflow{40, 11, 31}, Overflow{10, 0, 12}}) {
        // Only the FIFO length differs between the two runs. The 31 is the requested number of
        // frames to move, which the short FIFO does not use as it stands.
        const SortformerConfig config(ModelNames::Sortformer::Variant::fastV2_1,
                                      ModelNames::Sortformer::ModelPrecision::fp16, 6, 1, 7, overflow.fifoLen,
                                      188, 31, 0.2f, 3, 0.25f, 0.05f, 0.75f, 1.5f, 0.5f, false);
        UpdaterStream stream(config, roundRobin);
        // Stops at the first transfer, so both lengths are read straight after it.
        while (stream.state().spkcacheLength == 0) {
            stream.next();
        }
        EXPECT_EQ(stream.state().fifoLength, overflow.fifoAfter) << overflow.fifoLen;
        EXPECT_EQ(stream.state().spkcacheLength, overflow.cacheAfter) << overflow.fifoLen;
    }
}

// Before the first compression the cache frames have no stored predictions, so the scores must
// come from the model's current output. Scores remembered from when the frames were first heard
// would all favour slot 0 and leave slot 2 without a frame.
TEST(SortformerStateUpdaterTest, TheFirstCompressionScoresTheOldCacheFramesByTheCurrentPredictions) {
    // The model first hears every frame as slot 0's, and from chunk 30 on hears the frames it holds in
    // the cache (frames below 124) as slot 2's.
    std::int64_t chunk = 0;
    // Captures the counter by reference, so the answers change as the loop below advances. The
    // counter has to outlive the stream's calls.
    const auto predictions = [&chunk](std::int64_t frame) {
        if (chunk >= 30 && frame < 124) {
            return std::array<float, 4>{0.05f, 0.05f, 0.9f, 0.05f};
        }
        return std::array<float, 4>{0.9f, 0.05f, 0.05f, 0.05f};
    };
    UpdaterStream stream(SortformerConfig::defaultConfig(), predictions);
    while (!stream.state().spkcachePreds) {
        stream.next();
        // Raised after next(), so during a call it holds the number of chunks already finished.
        ++chunk;
    }
    const SortformerStreamingState& state = stream.state();
    std::size_t slot2Frames = 0;
    for (std::size_t slot = 0; slot < 188; ++slot) {
        const float* p = state.spkcachePreds->data() + slot * updaterSpeakers;
        // Exact comparison works here because predictions are carried into the cache unchanged.
        if (p[2] == 0.9f) {
            ++slot2Frames;
            EXPECT_LT(state.spkcache[slot * updaterDims], 124 + frameOffset);
        }
    }
    EXPECT_GT(slot2Frames, 0u);
}

// Each message gives the count needed and then the count supplied. The cases cut deeper step by
// step, so that a different check is the one to fail each time.
TEST(SortformerStateUpdaterTest, ShortModelOutputsAreRefusedWithBothCounts) {
    const SortformerConfig config = SortformerConfig::defaultConfig();
    UpdaterStream stream(config, roundRobin);
    stream.next();
    SortformerStreamingState& state = stream.state();
    // A copy to compare with and restore from, whereas `state` refers to the state inside the
    // stream.
    const SortformerStreamingState before = state;
    const std::vector<float> chunk(14 * updaterDims, 0.0f);
    // Cache 0 + FIFO 6 + chunk 14 frames are 80 values; the core ends at 6 + 1 + 6 = 13 frames.
    const std::vector<float> full = stream.modelPredictions(5, 14);
    ASSERT_EQ(full.size(), 80u);
    const auto shortBy = [&](std::size_t values) {
        return std::vector<float>(full.begin(), full.end() - values);
    };

    // 76 values cover the core, which needs 52, but miss the last of the look-ahead frames.
    EXPECT_EQ(
        updateError([&] { stream.updater().streamingUpdate(state, chunk, shortBy(4), 1, 7); }),
        "Insufficient preds length: Not enough predictions for tentative predictions in streaming update: "
        "80 > 76");
    // 40 values cover the 6 FIFO frames, which need 24, but not the end of the core at 13 * 4 =
    // 52.
    EXPECT_EQ(updateError([&] { stream.updater().streamingUpdate(state, chunk, shortBy(40), 1, 7); }),
              "Insufficient preds length: Not enough predictions for chunk in streaming update: 52 > 40");
    // Short of the FIFO itself: nothing changes.
    state = before;
    EXPECT_EQ(updateError([&] { stream.updater().streamingUpdate(state, chunk, shortBy(60), 1, 7); }),
              "Insufficient preds length: Not enough predictions for FIFO in streaming update: 24 > 20");
    EXPECT_EQ(state, before);
    // Fewer chunk frames than the contexts leave a negative core.
    EXPECT_EQ(updateError([&] {
                  // The contexts alone take 1 + 7 = 8 frames, or 4096 values; 7 frames supply
                  // 3584.
                  stream.updater().streamingUpdate(state, std::vector<float>(7 * updaterDims), full, 1, 7);
              }),
              "Insufficient chunk length: Not enough chunk embeddings for streaming update: 4096 > 3584");
    EXPECT_EQ(state.fifoLength, 6u);
    // A cleaned state is refused rather than read.
    SortformerStreamingState cleaned = before;
    cleaned.cleanup();
    EXPECT_EQ(updateError([&] { stream.updater().streamingUpdate(cleaned, chunk, full, 1, 7); }),
              "Invalid state: the streaming state does not fit the configuration");
}

TEST(SortformerStateUpdaterTest, TheSigmoidMapsLogitsToProbabilities) {
    const std::vector<float> probabilities =
        SortformerStateUpdater::applySigmoid(std::vector<float>{0.0f, 2.0f, -2.0f});
    EXPECT_FLOAT_EQ(probabilities[0], 0.5f);
    EXPECT_FLOAT_EQ(probabilities[1], 1.0f / (1.0f + std::exp(-2.0f)));
    // The curve is symmetric about 0.5, so the values for 2 and -2, about 0.88 and 0.12, add up to
    // 1.
    EXPECT_FLOAT_EQ(probabilities[1] + probabilities[2], 1.0f);
}

// The compression's steps, with the Sortformer defaults (cache 188, 3 silence frames, share 44).
class SpeakerCacheCompressorTest : public ::testing::Test {
protected:
    static std::vector<float> framePredictions(const std::vector<std::array<float, 4>>& frames) {
        std::vector<float> preds;
        for (const auto& frame : frames) {
            preds.insert(preds.end(), frame.begin(), frame.end());
        }
        return preds;
    }
    static std::vector<float> frameEmbeddings(std::size_t frames) {
        std::vector<float> embs;
        for (std::size_t t = 0; t < frames; ++t) {
            embs.insert(embs.end(), updaterDims, static_cast<float>(t) + frameOffset);
        }
        return embs;
    }
    // The frames (by embedding) that fill the compressed cache, silence slots left out.
    std::vector<std::int64_t> keptFrames(const std::vector<std::array<float, 4>>& frames) {
        // Frame embeddings start at 1000, so -1 can only come from the silence embedding and marks
        // the slots to skip.
        const std::vector<float> silence(updaterDims, -1.0f);
        compressor_.compress(frameEmbeddings(frames.size()), framePredictions(frames), frames.size(), silence,
                             compressed_);
        std::vector<std::int64_t> kept;
        for (std::size_t slot = 0; slot * updaterDims < compressed_.embs.size(); ++slot) {
            if (compressed_.embs[slot * updaterDims] != -1.0f) {
                kept.push_back(static_cast<std::int64_t>(compressed_.embs[slot * updaterDims] - frameOffset));
            }
        }
        // Follows slot order and keeps repeats, so a frame stored for two speakers appears twice.
        // The full result stays in compressed_ for further checks.
        return kept;
    }

    SpeakerCacheCompressor compressor_{SpeakerCacheCompressor::Parameters()};
    SpeakerCacheCompressor::Compressed compressed_;
};

// Tests both sides of the limit, 22 being half of a speaker's share of 44. With 21 positive frames
// the weak one is still kept, making 22; with 22 it is dropped, and the total is 22 again. So the
// count alone cannot tell the cases apart, and the second check looks for frame 0.
TEST_F(SpeakerCacheCompressorTest, ASpeakerLosesItsWeakFramesFromTwentyTwoPositiveOnes) {
    const std::array<float, 4> positive{0.9f, 0.0f, 0.0f, 0.0f};
    // Speech of slot 0, but scored below zero.
    const std::array<float, 4> weak{0.6f, 0.4f, 0.0f, 0.0f};
    const std::array<float, 4> silent{0.05f, 0.05f, 0.05f, 0.05f};
    for (const std::size_t positives : {std::size_t{21}, std::size_t{22}}) {
        // Two frames more than the 188 the cache holds, so the compression has something to leave
        // out.
        std::vector<std::array<float, 4>> frames(190, silent);
        frames[0] = weak;
        for (std::size_t t = 1; t <= positives; ++t) {
            frames[t] = positive;
        }
        const std::vector<std::int64_t> kept = keptFrames(frames);
        EXPECT_EQ(kept.size(), positives + (positives < 22 ? 1 : 0)) << positives;
        EXPECT_EQ(!kept.empty() && kept.front() == 0, positives < 22) << positives;
    }
}

TEST_F(SpeakerCacheCompressorTest, AFrameOfTwoSpeakersFillsTwoSlots) {
    // The other 189 frames are near silence and must not be kept, even though most slots then hold
    // only the silence embedding.
    std::vector<std::array<float, 4>> frames(190, {0.05f, 0.05f, 0.05f, 0.05f});
    frames[7] = {0.9f, 0.9f, 0.0f, 0.0f};
    EXPECT_EQ(keptFrames(frames), (std::vector<std::int64_t>{7, 7}));
    // The output has its full size however few frames were kept.
    EXPECT_EQ(compressed_.preds.size(), 188 * updaterSpeakers);
}

TEST_F(SpeakerCacheCompressorTest, TiesGoToTheEarlierFrameAndTheLowerSpeaker) {
    const float minus = -std::numeric_limits<float>::infinity();
    // Four frames scoring 1 for every speaker: the three best of speaker-major order are speaker 0's
    // first three frames.
    const std::vector<float> ties(4 * updaterSpeakers, 1.0f);
    const SpeakerCacheCompressor::TopK top = compressor_.topKIndices(ties, 4, 3);
    // With 3 silence frames among the 4, frames 1 to 3 are silence slots (index 0).
    EXPECT_EQ(top.indices, (std::vector<std::size_t>{0, 0, 0}));
    // Index 0 is also a real frame, so only this flag separates the first entry, which is frame 0,
    // from the two silence slots.
    EXPECT_EQ(top.isDisabled, (std::vector<bool>{false, true, true}));

    // Scores are stored frame by frame, so speaker 1 of frame t is at t * 4 + 1. That speaker ties
    // in all four frames, and the rest stay at minus infinity.
    std::vector<float> scores(4 * updaterSpeakers, minus);
    for (std::size_t t = 0; t < 4; ++t) {
        scores[t * updaterSpeakers + 1] = 1.0f;
    }
    // Raises the best 2 scores of a speaker by 0.5. The tie goes to the earlier frames, so 0 and 1
    // rise to 1.5 and frame 2 stays at 1.0.
    compressor_.boostTopKScores(scores, 4, 2, 0.5f);
    EXPECT_EQ(scores[0 * updaterSpeakers + 1], 1.5f);
    EXPECT_EQ(scores[1 * updaterSpeakers + 1], 1.5f);
    EXPECT_EQ(scores[2 * updaterSpeakers + 1], 1.0f);
    // Adding a finite boost to minus infinity changes nothing, so an excluded score stays
    // excluded.
    EXPECT_EQ(scores[0], minus);
}

} // namespace
} // namespace sonqua
