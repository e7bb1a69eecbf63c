/*
 * Tests the helpers that the streaming recognizers share: the tokenizer, column access into
 * encoder output, encoder caches, chunk geometry, audio buffering and the mel front end. Expected
 * values are small enough to work out by hand or come from a reference spectrogram built with the
 * same settings. Several checks concern memory rather than values, namely whether a result shares
 * storage with its source and what remains in a buffer after a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArrayError.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/FloatColumn.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/ASR/Streaming/StreamingChunkSize.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Shared/Tokenizer.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::EncoderCacheManager;
using sonqua::FloatColumn;
using sonqua::NemotronMelExtractor;
using sonqua::StreamingAsrUtils;
using sonqua::StreamingChunkSize;
using sonqua::Tokenizer;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeFile;

TEST(StreamingTokenizer, DecodesKnownIdsAndSkipsKeysThatAreNoIds) {
    TemporaryDirectory directory;
    writeFile(directory.path() / "tokenizer.json",
              R"({"1": "\u2581hello", "2": "\u2581world", "x": "\u2581skipped", "+3": "\u2581"})");
    const Tokenizer tokenizer(directory.path() / "tokenizer.json");
    // Three of the four keys count: "+3" is read as the number 3, while "x" is dropped without an
    // error.
    EXPECT_EQ(tokenizer.vocabulary().size(), 3u);
    // The id 99 is not in the vocabulary, and decoding passes over it instead of failing.
    const std::vector<int> ids{1, 2, 99};
    EXPECT_EQ(tokenizer.decode(ids), "hello world");
    const std::vector<int> mark{3};
    // A word mark alone becomes a space, and the leading space is trimmed, so nothing is left. The
    // same trimming makes the text above start with "hello" and not with a space.
    EXPECT_EQ(tokenizer.decode(mark), "");
    EXPECT_EQ(tokenizer.piece(2), "\u2581world");
    EXPECT_EQ(tokenizer.piece(99), std::nullopt);
    EXPECT_EQ(tokenizer.rawToken(2), "\u2581world");
    EXPECT_EQ(tokenizer.rawToken(99), std::nullopt);
    EXPECT_EQ(StreamingAsrUtils::decodeTokens(ids, tokenizer), "hello world");
}

TEST(StreamingTokenizer, KeepsOnlyDecimalIds) {
    TemporaryDirectory directory;
    writeFile(directory.path() / "vocab.json",
              R"({"1": "\u2581hello", "2": "\u2581world", "x": "\u2581skipped"})");
    const Tokenizer tokenizer(directory.path() / "vocab.json");
    EXPECT_EQ(tokenizer.vocabulary().size(), 2u);
}

TEST(StreamingTokenizer, RefusesFilesThatAreNoVocabularyNamingThem) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "tokenizer.json";
    // A list, a nested value, a number as a piece, JSON cut short and a bare string: wrong
    // structure is refused just like broken syntax. A bad key is skipped, but a bad value rejects
    // the whole file.
    for (const char* text :
         {R"(["a", "b"])", R"({"1": ["nested"]})", R"({"1": 5})", "{\"1\": ", "\"text\""}) {
        SCOPED_TRACE(text);
        writeFile(file, text);
        const std::string message = asrErrorMessage([&] { Tokenizer tokenizer(file); });
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
}

// Element [0, i, t] of a [1, 3, 4] array holds 10 i + t, whatever the layout it is stored in.
TEST(FloatColumn, GivesAColumnAsAViewWhereItsFloatsLieSideBySideAndAsACopyElsewhere) {
    const std::vector<float> columnTwo{2, 12, 22};
    // Writes through indices, so the same values land correctly whatever strides the array has.
    auto fill = [](MultiArray& array) {
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t t = 0; t < 4; ++t) {
                const std::size_t index[] = {0, i, t};
                array.setNumber(index, static_cast<double>(10 * i + t));
            }
        }
    };
    // Reads straight from memory and ignores strides. It gives the right numbers only if the
    // column is packed, which is what FloatColumn promises its callers.
    auto values = [](const MultiArray& column) {
        std::vector<float> read;
        for (std::size_t i = 0; i < column.count(); ++i) {
            read.push_back(column.data<float>()[i]);
        }
        return read;
    };
    // Frames stored as rows ([1, T, D] in memory): each column is one run of floats.
    auto framesAsRows = MultiArray::make({1, 4, 3}, MultiArrayDataType::float32);
    // With strides {12, 1, 3}, element [0, i, t] lies at offset i + 3t. Column 2 is then offsets
    // 6, 7 and 8, one unbroken run that can be viewed in place.
    auto transposed = MultiArray::view(*framesAsRows, 0, {1, 3, 4}, {12, 1, 3});
    fill(*transposed);
    const auto view = FloatColumn::of(*transposed, 2);
    EXPECT_EQ(view->shape(), (std::vector<std::size_t>{1, 3, 1}));
    EXPECT_EQ(values(*view), columnTwo);
    // The view refers to the original memory, so later writes to the frames show through it.
    EXPECT_TRUE(view->overlaps(*framesAsRows));
    EXPECT_EQ(FloatColumn::view(*transposed, 2)->dataPointer(), view->dataPointer());

    for (const auto type : {MultiArrayDataType::float32, MultiArrayDataType::float16}) {
        auto dense = MultiArray::make({1, 3, 4}, type);
        fill(*dense);
        // In the dense layout column 2 lies at offsets 2, 6 and 10. No packed view is possible, so
        // view() returns null and of() falls back to a copy.
        EXPECT_EQ(FloatColumn::view(*dense, 2), nullptr);
        const auto copy = FloatColumn::of(*dense, 2);
        // The copy is float32 for float16 input too, so callers can read either source in the same
        // way.
        EXPECT_EQ(copy->dataType(), MultiArrayDataType::float32);
        EXPECT_EQ(values(*copy), columnTwo);
        EXPECT_FALSE(copy->overlaps(*dense));
    }
}

TEST(EncoderCacheManager, InitialCachesAreZerosOfTheirShapesAndTypes) {
    // The shapes are given in the order channel, time, length; the length cache holds integers,
    // unlike the channel cache.
    const auto caches = EncoderCacheManager::createInitialCaches({{1, 2, 3}, {2, 4}, {1}});
    EXPECT_EQ(caches.channel->shape(), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(caches.channel->dataType(), MultiArrayDataType::float32);
    EXPECT_EQ(caches.time->shape(), (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(caches.len->dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(caches.len->count(), 1u);
    EXPECT_EQ(caches.len->number(0), 0.0);
    for (std::size_t i = 0; i < caches.channel->count(); ++i) {
        EXPECT_EQ(caches.channel->number(i), 0.0);
    }
    const std::vector<std::int64_t> negative{1, -2};
    // A negative dimension is refused with an exception instead of being converted to a huge
    // unsigned size.
    EXPECT_THROW(EncoderCacheManager::createZeroArray(negative, MultiArrayDataType::float32),
                 platform::MultiArrayError);
}

TEST(EncoderCacheManager, TakesEachUpdatedCacheThatThePredictionHas) {
    const auto channel = platform::MultiArray::make({2}, MultiArrayDataType::float32);
    const auto len = platform::MultiArray::make({1}, MultiArrayDataType::int32);
    // There is no "time_out" here on purpose: a missing output must give a null cache and leave
    // the other two intact.
    const platform::DictionaryFeatureProvider outputs(
        std::map<std::string, std::shared_ptr<platform::MultiArray>>{{"channel_out", channel},
                                                                     {"len_out", len}});
    const auto caches =
        EncoderCacheManager::extractCachesFromOutput(outputs, "channel_out", "time_out", "len_out");
    // Compares pointers, so the cache is the very array of the prediction and not a copy of it.
    EXPECT_EQ(caches.channel, channel);
    EXPECT_EQ(caches.time, nullptr);
    EXPECT_EQ(caches.len, len);
}

TEST(StreamingChunkSize, GivesTheGeometryOfEachWindow) {
    struct Row {
        StreamingChunkSize size;
        std::int64_t chunk, shift, durationMs, melFrames, validOutputLen, preCache;
        const char* folder;
    };
    // Duration follows the chunk, not the shift: 10080 samples at 16 kHz are 630 ms, though the
    // set is named for its 320 ms shift of 5120 samples. Mel frames are chunk / 160 + 1, so 10080
    // gives 64.
    const Row rows[] = {{StreamingChunkSize::ms160, 2560, 1280, 160, 17, 2, 16, "160ms"},
                        {StreamingChunkSize::ms320, 10080, 5120, 630, 64, 4, 9, "320ms"},
                        {StreamingChunkSize::ms1280, 20480, 20480, 1280, 129, 16, 16, "1280ms"}};
    ASSERT_EQ(StreamingChunkSize::allCases().size(), 3u);
    sonqua::AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24),
                                    sonqua::AudioMelSpectrogram::LogFloorMode::additive, false);
    for (std::size_t i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(StreamingChunkSize::allCases()[i], row.size);
        EXPECT_EQ(row.size.chunkSamples(), row.chunk);
        EXPECT_EQ(row.size.shiftSamples(), row.shift);
        EXPECT_EQ(row.size.durationMs(), row.durationMs);
        EXPECT_EQ(row.size.melFrames(), row.melFrames);
        EXPECT_EQ(row.size.validOutputLen(), row.validOutputLen);
        EXPECT_EQ(row.size.preCacheSize(), row.preCache);
        EXPECT_EQ(row.size.modelSubdirectory(), row.folder);
        // The mel frames are what the front end makes of one window.
        const auto flat =
            mel.computeFlat(std::vector<float>(static_cast<std::size_t>(row.chunk), 0.1f), 0.0f);
        // Both counts must agree with the table: were the front end to make more or fewer frames,
        // the declared geometry would no longer fit its output.
        EXPECT_EQ(flat.melLength, row.melFrames);
        EXPECT_EQ(flat.numFrames, row.melFrames);
    }
    EXPECT_FALSE(StreamingChunkSize::ms160 == StreamingChunkSize::ms320);
}

TEST(StreamingAsrUtils, TheLastShortChunkIsPaddedDecodedAndDropped) {
    std::vector<float> buffer(100, 0.5f);
    std::vector<std::vector<float>> chunks;
    // Copies the samples, because a span owns none and the buffer is already emptied when they are
    // compared.
    const auto record = [&](std::span<const float> chunk) {
        chunks.emplace_back(chunk.begin(), chunk.end());
    };
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(buffer, 160, record));
    ASSERT_EQ(chunks.size(), 1u);
    std::vector<float> expected(100, 0.5f);
    expected.resize(160, 0.0f);
    EXPECT_EQ(chunks[0], expected);
    EXPECT_TRUE(buffer.empty());
    // With nothing left the step is not called and the result is false, so ending a stream twice
    // does not decode a chunk of pure silence.
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(buffer, 160, record));
    EXPECT_EQ(chunks.size(), 1u);

    // A failing step keeps the padded samples for another try.
    buffer.assign(10, 1.0f);
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(
                     buffer, 16, [](std::span<const float>) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // The 10 samples were padded to 16 in the buffer itself before the step ran, and the buffer is
    // cleared only after the step succeeds.
    EXPECT_EQ(buffer.size(), 16u);

    std::vector<int> ids{1, 2};
    std::int64_t processed = 4;
    StreamingAsrUtils::resetSharedState(buffer, ids, processed);
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(processed, 0);
}

TEST(StreamingAsrUtils, AppendsBuffersInTheTargetFormatAsTheyAreAndConvertsOthers) {
    const sonqua::AudioConverter converter;
    std::vector<float> buffer{9.0f};
    auto target = *platform::AudioPCMBuffer::make(converter.targetFormat(), 4);
    // The buffer has room for 4 frames but holds 3. Only the valid length may be appended, or a
    // stray fourth sample would follow.
    target.setFrameLength(3);
    for (int i = 0; i < 3; ++i) {
        target.floatChannelData(0)[i] = 0.25f * static_cast<float>(i + 1);
    }
    StreamingAsrUtils::appendAudio(target, converter, buffer);
    // New samples go after the 9.0 already there; appending never replaces what is waiting.
    EXPECT_EQ(buffer, (std::vector<float>{9.0f, 0.25f, 0.5f, 0.75f}));

    const auto format =
        *platform::AudioFormat::make(platform::AudioFormat::CommonFormat::pcmFloat32, 48000, 1, false);
    auto other = *platform::AudioPCMBuffer::make(format, 4800);
    other.setFrameLength(4800);
    StreamingAsrUtils::appendAudio(other, converter, buffer);
    // 4800 frames at 48 kHz are 0.1 s, or 1600 samples at 16 kHz, on top of the 4 already held.
    // The tolerance allows for the resampler's rounding at the edges.
    EXPECT_NEAR(static_cast<double>(buffer.size()), 4.0 + 1600.0, 2.0);
}

TEST(NemotronMelExtractor, GivesBandMajorFramesOfTheCentredSpectrogram) {
    NemotronMelExtractor extractor(16);
    std::vector<float> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    }
    const auto mel = extractor.melSpectrogram(samples);
    // (1000 + 112) / 160 + 1 frames.
    ASSERT_EQ(mel->shape(), (std::vector<std::size_t>{1, 16, 7}));
    // The settings must match the extractor's own for the exact comparison below to hold; a change
    // to one needs the same change here.
    sonqua::AudioMelSpectrogram reference(16000, 16, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24),
                                          sonqua::AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto flat = reference.computeFlatTransposed(samples, 0.0f);
    for (std::size_t t = 0; t < 7; ++t) {
        for (std::size_t m = 0; m < 16; ++m) {
            const std::size_t index[] = {0, m, t};
            // The reference stores frame after frame, so band m of frame t is at t * 16 + m, while
            // the extractor's array is indexed by band first. A mix-up of the two axes would show
            // here.
            EXPECT_EQ(mel->number(index), flat.mel[t * 16 + m]) << "band " << m << " frame " << t;
        }
    }
    // (17920 + 112) / 160 + 1 = 113 in whole numbers. The number of bands changes only the middle
    // dimension, as the next check shows.
    EXPECT_EQ(extractor.melSpectrogram(std::vector<float>(17920))->shape(),
              (std::vector<std::size_t>{1, 16, 113}));
    EXPECT_EQ(NemotronMelExtractor(128).melSpectrogram(std::vector<float>(17920))->shape(),
              (std::vector<std::size_t>{1, 128, 113}));
    // Empty input still gives one frame, filled with zeros, so callers do not meet an array with
    // an empty dimension.
    const auto empty = extractor.melSpectrogram({});
    ASSERT_EQ(empty->shape(), (std::vector<std::size_t>{1, 16, 1}));
    for (std::size_t m = 0; m < 16; ++m) {
        EXPECT_EQ(empty->number(m), 0.0);
    }
}

} // namespace
