/*
 * Checks how cached mel frames and a new chunk are laid out in a fixed-width input, how the speech
 * gate's switches parse their text, and how token times are worked out across chunks. The mel
 * arrays hold values that name their own feature and frame, so a misplaced frame shows up as a
 * wrong number. Extraction produces the kind of cache that prepending accepts, which is why both
 * are tried with short and long chunks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"

namespace {

using platform::MultiArray;
using Manager = sonqua::StreamingNemotronMultilingualAsrManager;
namespace Switches = sonqua::NemotronMultilingualSwitches;

// [1, features, frames] with element (f, j) = 100 × (f + 1) + j + base.
std::shared_ptr<MultiArray> mel(std::size_t features, std::size_t frames, double base = 0) {
    auto array = MultiArray::make({1, features, frames}, platform::MultiArrayDataType::float32);
    for (std::size_t f = 0; f < features; ++f) {
        for (std::size_t j = 0; j < frames; ++j) {
            // Frames are the last axis, so element (f, j) sits at f × frames + j. With 15 frames,
            // feature 1 at frame 11 is element 26 and holds 211.
            array->setNumber(f * frames + j,
                             100.0 * static_cast<double>(f + 1) + static_cast<double>(j) + base);
        }
    }
    return array;
}

double at(const MultiArray& array, std::size_t f, std::size_t j) {
    const std::size_t index[] = {0, f, j};
    return array.number(index);
}

TEST(MultilingualMelCache, AFirstChunkStartsAfterZeroCacheFrames) {
    // The width 21 is 9 cache frames plus 12 chunk frames. A null cache still takes up its 9
    // frames, so the chunk starts at frame 9.
    const auto input = Manager::prependMelCachePure(nullptr, *mel(2, 12), 21, 2, 9);
    ASSERT_EQ(input->shape(), (std::vector<std::size_t>{1, 2, 21}));
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t j = 0; j < 9; ++j) {
            EXPECT_EQ(at(*input, f, j), 0.0);
        }
        for (std::size_t j = 0; j < 12; ++j) {
            EXPECT_EQ(at(*input, f, 9 + j), 100.0 * static_cast<double>(f + 1) + static_cast<double>(j));
        }
    }
}

TEST(MultilingualMelCache, AShortCacheLeavesTheRestOfItsRegionZero) {
    // The base of 50 tells cached values from chunk values. The 5 cached frames fill 0 to 4 of
    // their region, and the chunk's 4 frames still go to 9 to 12.
    const auto input = Manager::prependMelCachePure(mel(2, 5, 50).get(), *mel(2, 4), 21, 2, 9);
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t j = 0; j < 5; ++j) {
            EXPECT_EQ(at(*input, f, j), 100.0 * static_cast<double>(f + 1) + static_cast<double>(j) + 50);
        }
        for (std::size_t j = 5; j < 9; ++j) {
            EXPECT_EQ(at(*input, f, j), 0.0) << "frame " << j;
        }
        // Frames after a short chunk stay zero too.
        EXPECT_EQ(at(*input, f, 12), 100.0 * static_cast<double>(f + 1) + 3);
        EXPECT_EQ(at(*input, f, 13), 0.0);
    }
}

TEST(MultilingualMelCache, ALongChunkLosesItsTailButCachesItsOwnLastFrames) {
    const auto chunk = mel(2, 15);
    const auto input = Manager::prependMelCachePure(nullptr, *chunk, 21, 2, 9);
    // Only 12 of the 15 frames fit, so input frame 20 is chunk frame 11 and chunk frames 12 to 14
    // are left out.
    EXPECT_EQ(at(*input, 1, 20), 211.0);
    const auto cache = Manager::extractMelCachePure(*chunk, 2, 9);
    ASSERT_EQ(cache->shape(), (std::vector<std::size_t>{1, 2, 9}));
    // The cache holds chunk frames 6 to 14, including the three that the input had no room for.
    EXPECT_EQ(at(*cache, 0, 0), 106.0);
    EXPECT_EQ(at(*cache, 1, 8), 214.0);
    const auto shortCache = Manager::extractMelCachePure(*mel(2, 4), 2, 9);
    // A chunk shorter than the cache is kept at its own length without padding; prepending fills
    // the gap with zeros later.
    ASSERT_EQ(shortCache->shape(), (std::vector<std::size_t>{1, 2, 4}));
    EXPECT_EQ(at(*shortCache, 0, 0), 100.0);
}

TEST(MultilingualSpeechGateSwitches, ThresholdAndHangoverTakeOnlySensibleValues) {
    // A threshold must lie strictly between 0 and 1 and the whole text must parse, so 0.5x is
    // refused, not read as 0.5.
    for (const char* off : {"1", "0", "-0.1", "x", "", "0.5x", "nan"}) {
        EXPECT_EQ(Switches::vadRmsThreshold(std::string(off)), 0.0f) << off;
    }
    EXPECT_EQ(Switches::vadRmsThreshold(std::nullopt), 0.0f);
    EXPECT_EQ(Switches::vadRmsThreshold(std::string("0.01")), 0.01f);
    EXPECT_EQ(Switches::vadRmsThreshold(std::string("+0.5")), 0.5f);
    // Text that is not a whole number of at least 1 gives the default of 2; in particular, 1.5 is
    // not cut down to 1.
    for (const char* fallback : {"0", "-3", "x", "1.5", ""}) {
        EXPECT_EQ(Switches::vadHangoverChunks(std::string(fallback)), 2) << fallback;
    }
    EXPECT_EQ(Switches::vadHangoverChunks(std::nullopt), 2);
    EXPECT_EQ(Switches::vadHangoverChunks(std::string("1")), 1);
    EXPECT_EQ(Switches::vadHangoverChunks(std::string("+4")), 4);
}

TEST(MultilingualTokenTimings, FollowTheFrameBaseAndSkipLanguageTags) {
    tamsel::testing::ScriptedNemotronMultilingualModels::Options options;
    options.pieces = {{3, "\u2581hi"}, {9, "<en>"}};
    options.langTagTokenIds = {9};
    // Frame 13 emits the tag and then the piece. It falls in the second chunk, at local frame 3 on
    // top of a base of 10.
    options.tokens = {{13, {9, 3}}};
    tamsel::testing::ScriptedNemotronMultilingualModels models(options);
    auto manager = tamsel::testing::boundManager(models);
    manager->decodeEncodedChunk(tamsel::testing::encodedFrames(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), nullptr);
    manager->decodeEncodedChunk(tamsel::testing::encodedFrames(4, {10, 11, 12, 13}), nullptr);
    const auto snapshot = manager->snapshot();
    // The tag stays among the ids but gets no timing, so the two lists cannot be paired by index.
    EXPECT_EQ(snapshot.accumulatedTokenIds, (std::vector<std::int64_t>{9, 3}));
    ASSERT_EQ(snapshot.accumulatedTokenTimings.size(), 1u);
    const auto& timing = snapshot.accumulatedTokenTimings[0];
    EXPECT_EQ(timing.token, "\u2581hi");
    EXPECT_EQ(timing.tokenId, 3);
    // A frame lasts 0.08 seconds: 13 × 0.08 = 1.04, and the end is one frame later at 1.12.
    EXPECT_DOUBLE_EQ(timing.startTime, 1.04);
    EXPECT_DOUBLE_EQ(timing.endTime, 1.12);
    EXPECT_EQ(timing.confidence, 1.0f);
    EXPECT_EQ(snapshot.absoluteFrameBase, 14);
    EXPECT_EQ(snapshot.processedChunks, 2);
}

} // namespace
