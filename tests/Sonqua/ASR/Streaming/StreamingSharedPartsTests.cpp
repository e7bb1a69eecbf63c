#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/ML/MultiArrayError.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"
#include "Sonqua/ASR/Streaming/Tokenizer.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

using platform::MultiArrayDataType;
using sonqua::EncoderCacheManager;
using sonqua::NemotronMelExtractor;
using sonqua::Tokenizer;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeFile;

TEST(StreamingTokenizer, DecodesKnownIdsAndSkipsKeysThatAreNoIds) {
    TemporaryDirectory directory;
    writeFile(directory.path() / "tokenizer.json",
              R"({"1": "\u2581hello", "2": "\u2581world", "x": "\u2581skipped", "+3": "\u2581"})");
    const Tokenizer tokenizer(directory.path() / "tokenizer.json");
    EXPECT_EQ(tokenizer.vocabulary().size(), 3u);
    const std::vector<int> ids{1, 2, 99};
    EXPECT_EQ(tokenizer.decode(ids), "hello world");
    const std::vector<int> mark{3};
    EXPECT_EQ(tokenizer.decode(mark), "");
    EXPECT_EQ(tokenizer.piece(2), "\u2581world");
    EXPECT_EQ(tokenizer.piece(99), std::nullopt);
}

TEST(StreamingTokenizer, RefusesFilesThatAreNoVocabularyNamingThem) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "tokenizer.json";
    for (const char* text :
         {R"(["a", "b"])", R"({"1": ["nested"]})", R"({"1": 5})", "{\"1\": ", "\"text\""}) {
        SCOPED_TRACE(text);
        writeFile(file, text);
        const std::string message = asrErrorMessage([&] { Tokenizer tokenizer(file); });
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    }
}

TEST(EncoderCacheManager, InitialCachesAreZerosOfTheirShapesAndTypes) {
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
    EXPECT_THROW(EncoderCacheManager::createZeroArray(negative, MultiArrayDataType::float32),
                 platform::MultiArrayError);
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
    sonqua::AudioMelSpectrogram reference(16000, 16, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24),
                                          sonqua::AudioMelSpectrogram::LogFloorMode::additive, false);
    const auto flat = reference.computeFlatTransposed(samples, 0.0f);
    for (std::size_t t = 0; t < 7; ++t) {
        for (std::size_t m = 0; m < 16; ++m) {
            const std::size_t index[] = {0, m, t};
            EXPECT_EQ(mel->number(index), flat.mel[t * 16 + m]) << "band " << m << " frame " << t;
        }
    }
    EXPECT_EQ(extractor.melSpectrogram(std::vector<float>(17920))->shape(),
              (std::vector<std::size_t>{1, 16, 113}));
    const auto empty = extractor.melSpectrogram({});
    ASSERT_EQ(empty->shape(), (std::vector<std::size_t>{1, 16, 1}));
    for (std::size_t m = 0; m < 16; ++m) {
        EXPECT_EQ(empty->number(m), 0.0);
    }
}

} // namespace
