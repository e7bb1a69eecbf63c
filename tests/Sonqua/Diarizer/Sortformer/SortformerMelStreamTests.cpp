/*
 * Checks that a mel stream gives the same chunks however its audio is cut up, and that it holds
 * chunks back until enough audio has come. A synthetic signal goes in through append(), finish()
 * ends the recording, and a loop over nextChunk() collects the output. The first test compares a
 * stream fed whole with one fed in pieces; the second takes a single stream through waiting, reset
 * and finished states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Sonqua/Diarizer/Sortformer/SortformerMelStream.h"

namespace sonqua {
namespace {

std::vector<float> melStreamTone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
    }
    return samples;
}

// Every chunk the stream gives, with its mel length.
std::vector<std::pair<std::vector<float>, std::int64_t>> drainMelStream(SortformerMelStream& stream) {
    std::vector<std::pair<std::vector<float>, std::int64_t>> chunks;
    // One buffer serves every round of the loop, so emplace_back has to store a copy of it.
    std::vector<float> chunk;
    std::int64_t length = 0;
    while (stream.nextChunk(chunk, length)) {
        chunks.emplace_back(chunk, length);
    }
    return chunks;
}

TEST(SortformerMelStreamTest, AudioInUnevenPiecesGivesTheChunksOfAudioAllAtOnce) {
    const SortformerConfig config = SortformerConfig::defaultConfig();
    const std::vector<float> audio = melStreamTone(static_cast<std::size_t>(config.sampleRate) * 7 + 123);

    SortformerMelStream whole(config);
    whole.append(audio);
    whole.finish();
    const auto expected = drainMelStream(whole);
    // With at least two chunks, the comparison below also covers the passage from one chunk to the
    // next.
    ASSERT_GE(expected.size(), 2u);

    SortformerMelStream pieces(config);
    std::vector<std::pair<std::vector<float>, std::int64_t>> chunks;
    std::size_t offset = 0;
    // The pieces grow as 1, 20, 77, 248, 761 samples and so on, and min() cuts the last one to
    // what is left. Draining after each piece lets chunks come out while audio is still arriving.
    for (std::size_t step = 1; offset < audio.size(); step = step * 3 + 17) {
        const std::size_t count = std::min(step, audio.size() - offset);
        pieces.append(std::span(audio).subspan(offset, count));
        offset += count;
        for (auto& chunk : drainMelStream(pieces)) {
            chunks.push_back(std::move(chunk));
        }
    }
    pieces.finish();
    for (auto& chunk : drainMelStream(pieces)) {
        chunks.push_back(std::move(chunk));
    }
    EXPECT_EQ(chunks, expected);
    EXPECT_EQ(pieces.samplesReceived(), static_cast<std::int64_t>(audio.size()));
}

TEST(SortformerMelStreamTest, GivesNoChunkBeforeItsLookAheadAndNothingAfterAResetOrAnEmptyFinish) {
    const SortformerConfig config = SortformerConfig::defaultConfig();
    SortformerMelStream stream(config);
    std::vector<float> chunk{1.0f};
    std::int64_t length = -1;

    stream.append(melStreamTone(static_cast<std::size_t>(config.melStride) * 4));
    EXPECT_FALSE(stream.nextChunk(chunk, length));
    // A refused call leaves both outputs as they were, which the odd starting values 1.0 and -1
    // make visible.
    EXPECT_EQ(chunk, std::vector<float>{1.0f});
    EXPECT_EQ(length, -1);

    stream.reset();
    EXPECT_EQ(stream.samplesReceived(), 0);
    // The four strides appended earlier went with the reset, so finishing here has no audio to
    // flush.
    stream.finish();
    EXPECT_TRUE(stream.isFinished());
    EXPECT_FALSE(stream.nextChunk(chunk, length));

    // A finished stream takes no more frames until it is reset.
    stream.append(melStreamTone(static_cast<std::size_t>(config.sampleRate) * 5));
    EXPECT_FALSE(stream.nextChunk(chunk, length));
    EXPECT_EQ(stream.samplesReceived(), 0);
    stream.reset();
    stream.append(melStreamTone(static_cast<std::size_t>(config.sampleRate) * 5));
    stream.finish();
    EXPECT_TRUE(stream.nextChunk(chunk, length));
    EXPECT_EQ(static_cast<std::int64_t>(chunk.size()), length * config.melFeatures);
}

} // namespace
} // namespace sonqua
