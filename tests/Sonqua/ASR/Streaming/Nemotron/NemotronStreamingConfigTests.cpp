/*
 * Checks how the streaming metadata is read and range-checked, and how the chunk sizes map to
 * their repositories. Each config test writes a small JSON file and loads it. Missing or mistyped
 * keys take fallback values, while integers outside their range make load() fail with the key's
 * name. The chunk-size test needs no file and compares a fixed table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Nemotron/NemotronChunkSize.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronStreamingConfig.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

using sonqua::NemotronChunkSize;
using sonqua::NemotronStreamingConfig;
using sonqua::Repo;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeFile;

class NemotronStreamingConfigTest : public ::testing::Test {
protected:
    NemotronStreamingConfig load(const std::string& text) {
        const auto path = directory_.path() / "metadata.json";
        writeFile(path, text);
        return NemotronStreamingConfig::load(path);
    }
    // Runs the same load but returns the error's text, so a test can compare the message or search
    // it for a key.
    std::string failure(const std::string& text) {
        return asrErrorMessage([&] { load(text); });
    }

    TemporaryDirectory directory_;
};

// The fallbacks for missing keys are not the values of a default-constructed config. An empty
// object gives 112 frames, 112 + 9 = 121 in total and 112 × 160 = 17920 samples. The default
// object has 224 frames, 233 in total and 35840 samples. The cache shapes are the same in both.
TEST_F(NemotronStreamingConfigTest, EmptyFileGivesTheShortSetWhileTheDefaultIsTheLongOne) {
    const auto fromFile = load("{}");
    EXPECT_EQ(fromFile.chunkMelFrames, 112);
    EXPECT_EQ(fromFile.totalMelFrames, 121);
    EXPECT_EQ(fromFile.preEncodeCache, 9);
    EXPECT_EQ(fromFile.blankIdx, 1024);
    EXPECT_EQ(fromFile.chunkMs, 1120);
    EXPECT_EQ(fromFile.chunkSamples(), 17920);
    const NemotronStreamingConfig defaults;
    EXPECT_EQ(defaults.chunkMelFrames, 224);
    EXPECT_EQ(defaults.totalMelFrames, 233);
    EXPECT_EQ(defaults.chunkSamples(), 35840);
    EXPECT_EQ(fromFile.cacheChannelShape, defaults.cacheChannelShape);
}

// A fraction, string, boolean or null counts as missing and does not cause an error. In a shape a
// single bad element discards the whole array.
TEST_F(NemotronStreamingConfigTest, MistypedValuesTakeTheFallback) {
    for (const char* value : {"56.5", "\"56\"", "true", "null"}) {
        EXPECT_EQ(load(std::string(R"({"chunk_mel_frames": )") + value + "}").chunkMelFrames, 112) << value;
    }
    EXPECT_EQ(load(R"({"chunk_mel_frames": 56.0, "total_mel_frames": 65})").chunkMelFrames, 56);
    EXPECT_EQ(load(R"({"cache_time_shape": [1, "2"]})").cacheTimeShape,
              (std::vector<std::int64_t>{1, 24, 1024, 8}));
    // The number of dimensions is not fixed: three are accepted although the fallback has four.
    EXPECT_EQ(load(R"({"cache_time_shape": [1, 2, 3]})").cacheTimeShape,
              (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(NemotronStreamingConfigTest, RefusesWhatIsNoObjectOrOutOfRange) {
    EXPECT_EQ(failure("[1, 2]"), "ASR processing failed: Invalid metadata.json format");
    struct Case {
        std::string json;
        std::string key;
    };
    // The cases lie on or just past a limit. 1048577 is 2^20 + 1, and a pre-encode cache of 121
    // equals the fallback total, although it has to be smaller. The last two are refused for their
    // product: 1024 × 1024 × 64 and 1048576 × 64 are both 2^26 = 67108864 elements.
    const std::vector<Case> cases{
        {R"({"chunk_mel_frames": 0})", "chunk_mel_frames"},
        {R"({"mel_features": 1048577})", "mel_features"},
        {R"({"decoder_layers": -1})", "decoder_layers"},
        {R"({"blank_idx": -1})", "blank_idx"},
        {R"({"pre_encode_cache": 121})", "pre_encode_cache"},
        {R"({"cache_channel_shape": [1, 0, 3]})", "cache_channel_shape"},
        {R"({"cache_channel_shape": []})", "cache_channel_shape"},
        {R"({"cache_time_shape": [1024, 1024, 64]})", "cache_time_shape"},
        {R"({"decoder_hidden": 1048576, "decoder_layers": 64})", "decoder_hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(failure(c.json).find("\"" + c.key + "\""), std::string::npos)
            << c.json << ": " << failure(c.json);
    }
    // Zero is a valid blank id, in contrast to the -1 refused above.
    EXPECT_EQ(load(R"({"blank_idx": 0})").blankIdx, 0);
}

// The order is part of the check: the sizes are listed from the longest chunk to the shortest.
// Each raw value must lead back to the same size.
TEST(NemotronChunkSizeTest, ListsThreeSizesWithTheirRepositories) {
    ASSERT_EQ(NemotronChunkSize::allCases().size(), 3u);
    const std::vector<std::pair<std::int64_t, Repo>> expected{{2240, Repo::nemotronStreaming2240},
                                                              {1120, Repo::nemotronStreaming1120},
                                                              {560, Repo::nemotronStreaming560}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const NemotronChunkSize size = NemotronChunkSize::allCases()[i];
        EXPECT_EQ(size.rawValue(), expected[i].first);
        EXPECT_EQ(size.repo(), expected[i].second);
        EXPECT_EQ(NemotronChunkSize::fromRawValue(size.rawValue()), size);
    }
    EXPECT_EQ(NemotronChunkSize::ms560.subdirectory(), "nemotron_coreml_560ms");
    EXPECT_EQ(NemotronChunkSize::ms2240.repo().folderName(), "nemotron-streaming/2240ms");
    // A length that is not in the list gives no value instead of the nearest size.
    EXPECT_FALSE(NemotronChunkSize::fromRawValue(1000));
}

} // namespace
