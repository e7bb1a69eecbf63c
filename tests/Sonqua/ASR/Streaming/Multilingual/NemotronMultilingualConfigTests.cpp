/*
 * Checks how the multilingual metadata becomes a config, how a language code selects a prompt id,
 * and how token ids turn into text and a language. Reading and range checking are separate steps:
 * load() replaces mistyped values with defaults but lets some out-of-range ones through, and
 * requireUsable() refuses those later by naming their key. The tokenizer tests share one small
 * vocabulary, whose tag ids are passed in separately from the pieces.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

using sonqua::NemotronMultilingualStreamingConfig;
using sonqua::NemotronMultilingualTokenizer;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeFile;

class MultilingualMetadata : public ::testing::Test {
protected:
    // Writes the text to one fixed path and loads it, so a second call in the same test replaces
    // the earlier file.
    NemotronMultilingualStreamingConfig read(const std::string& json) {
        writeFile(directory.path() / "metadata.json", json);
        return NemotronMultilingualStreamingConfig::load(directory.path() / "metadata.json");
    }

    TemporaryDirectory directory;
};

// One key is enough to set the rest: 56 frames of 10 ms give 560 ms, 56 + 9 gives 65 frames in
// total, and 56 × 160 gives 8960 samples. The comparison with a config changed in just three
// fields shows that nothing else moved.
TEST_F(MultilingualMetadata, ChunkFramesAloneDeriveTheChunkLengths) {
    const auto config = read(R"({"chunk_mel_frames": 56})");
    EXPECT_EQ(config.chunkMs, 560);
    EXPECT_EQ(config.totalMelFrames, 65);
    EXPECT_EQ(config.chunkSamples(), 8960);
    NemotronMultilingualStreamingConfig expected;
    expected.chunkMelFrames = 56;
    expected.chunkMs = 560;
    expected.totalMelFrames = 65;
    EXPECT_EQ(config, expected);
    EXPECT_EQ(NemotronMultilingualStreamingConfig().chunkSamples(), 17920);
}

// A number counts when it has no fractional part, so 56.0 is read as 56 while 56.5, a boolean or
// null falls back to the default.
TEST_F(MultilingualMetadata, OnlyIntegralNumbersCount) {
    EXPECT_EQ(read(R"({"chunk_mel_frames": 56.0})").chunkMelFrames, 56);
    EXPECT_EQ(read(R"({"chunk_mel_frames": 56.5})").chunkMelFrames, 112);
    EXPECT_EQ(read(R"({"chunk_mel_frames": true})").chunkMelFrames, 112);
    EXPECT_EQ(read(R"({"sample_rate": "16000"})").sampleRate, 16000);
    EXPECT_EQ(read(R"({"sample_rate": 22050})").sampleRate, 22050);
    EXPECT_EQ(read(R"({"sample_rate": null})").sampleRate, 16000);
    // One bad element discards the whole array: [1, 2.5] yields the four default dimensions rather
    // than a shortened shape.
    EXPECT_EQ(read(R"({"cache_time_shape": [1, 2.5]})").cacheTimeShape,
              (std::vector<std::int64_t>{1, 24, 1024, 8}));
    EXPECT_EQ(read(R"({"cache_time_shape": [1, 2.0]})").cacheTimeShape, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(read(R"({"lang_tag_token_ids": [5, 5, 7]})").langTagTokenIds, (std::set<std::int64_t>{5, 7}));
    // The dictionary follows the same rule: the string "2" for "de" also drops the valid "en"
    // entry, and the default "auto" entry remains.
    EXPECT_EQ(read(R"({"prompt_dictionary": {"en": 1, "de": "2"}})").promptDictionary,
              (std::map<std::string, std::int64_t>{{"auto", 101}}));
    // A negative value of the right type is kept as read. Its range is checked by requireUsable(),
    // not here.
    EXPECT_EQ(read(R"({"pre_encode_cache": -3})").preEncodeCache, -3);
}

// The blank follows the vocabulary size unless it is given. An explicit 0 is a real value and must
// not be taken for a missing one, and a mistyped size leaves the default 13087.
TEST_F(MultilingualMetadata, BlankDefaultsToTheVocabularySize) {
    EXPECT_EQ(read(R"({"vocab_size": 1024})").blankIdx, 1024);
    EXPECT_EQ(read(R"({"vocab_size": 1024, "blank_idx": 0})").blankIdx, 0);
    EXPECT_EQ(read(R"({"vocab_size": "1024"})").blankIdx, 13087);
}

TEST_F(MultilingualMetadata, ATopLevelOtherThanAnObjectFails) {
    EXPECT_EQ(asrErrorMessage([&] { read("[1, 2]"); }),
              "ASR processing failed: Invalid multilingual metadata.json format");
    // For text that is not valid JSON the error carries the file's path, so the message points to
    // what has to be repaired.
    const std::string broken = asrErrorMessage([&] { read("{\"chunk_mel_frames\": "); });
    EXPECT_NE(broken.find((directory.path() / "metadata.json").string()), std::string::npos) << broken;
    // A chunk no sample count can hold.
    EXPECT_NE(asrErrorMessage([&] {
                  read(R"({"chunk_mel_frames": 9000000000000000000})");
              }).find("\"chunk_mel_frames\""),
              std::string::npos);
}

// Case and the separator do not matter, so "en_us" and "EN-us" both reach "en-US" and its id 3. A
// region without an entry falls back to its language, as "de-AT" does to "de" and 7. An unknown
// language such as "fr", or no code, gives 101.
TEST(MultilingualPromptId, FollowsTheLanguageCodeVariants) {
    NemotronMultilingualStreamingConfig config;
    config.promptDictionary = {{"auto", 101}, {"en-US", 3}, {"de", 7}};
    const std::vector<std::pair<std::optional<std::string>, std::int64_t>> cases{
        {std::nullopt, 101}, {"", 101},   {"en_us", 3},  {"en-US", 3}, {"de-AT", 7},
        {"DE", 7},           {"fr", 101}, {"auto", 101}, {"-de", 7},   {"EN-us", 3},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code.value_or("(none)"));
        EXPECT_EQ(config.promptId(code), expected);
    }
}

TEST(MultilingualConfigUsability, NamesTheKeyOfAValueNoRecognizerCanUse) {
    struct Case {
        std::function<void(NemotronMultilingualStreamingConfig&)> change;
        std::string key;
    };
    // Several values sit right at a limit: a pre-encode cache as long as the total frames leaves
    // no room for new ones, 2^31 is one above the largest 32-bit signed integer, and -2^31 - 1 is
    // one below the smallest. For a bad prompt the message names the dictionary's key, not the
    // entry "xx".
    const std::vector<Case> cases{
        {[](auto& c) { c.melFeatures = 0; }, "mel_features"},
        {[](auto& c) { c.encoderDim = -1; }, "encoder_dim"},
        {[](auto& c) { c.preEncodeCache = -1; }, "pre_encode_cache"},
        {[](auto& c) { c.preEncodeCache = c.totalMelFrames; }, "pre_encode_cache"},
        {[](auto& c) {
             c.cacheChannelShape = {1, 0, 4};
         },
         "cache_channel_shape"},
        {[](auto& c) {
             // Both dimensions are positive, but together they make 2^27 = 134217728 elements.
             c.cacheTimeShape = {1 << 14, 1 << 13};
         },
         "cache_time_shape"},
        {[](auto& c) { c.decoderHidden = 1 << 26; }, "decoder_hidden"},
        {[](auto& c) { c.blankIdx = std::int64_t{1} << 31; }, "blank_idx"},
        {[](auto& c) { c.defaultPromptId = -(std::int64_t{1} << 31) - 1; }, "default_prompt_id"},
        {[](auto& c) { c.promptDictionary["xx"] = std::int64_t{1} << 40; }, "prompt_dictionary"},
    };
    // The untouched defaults must pass first. Otherwise a failure below would not show that the
    // case's own change caused it.
    EXPECT_NO_THROW(NemotronMultilingualStreamingConfig().requireUsable());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        // A fresh config for each case keeps one bad value from hiding behind an earlier one.
        NemotronMultilingualStreamingConfig config;
        testCase.change(config);
        const std::string message = asrErrorMessage([&] { config.requireUsable(); });
        // Searching for the key with its quotes rules out a match inside a longer key.
        EXPECT_NE(message.find("\"" + testCase.key + "\""), std::string::npos) << message;
    }
}

class MultilingualTokenizer : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(directory.path() / "tokenizer.json",
                  R"({"1": "<fr>", "2": "\u2581bon", "3": "jour", "4": "<en>", "5": "\u2581a", "6": "\u2581",
                      "7": "\u2581b", "8": "<de>", "9": "plain"})");
        tokenizer = NemotronMultilingualTokenizer::load(directory.path() / "tokenizer.json", {1, 4, 9, 42});
    }

    TemporaryDirectory directory;
    std::shared_ptr<NemotronMultilingualTokenizer> tokenizer;
};

// Ids 1 and 4 are tags, so 2 and 3 alone form "▁bonjour", whose leading marker becomes a space and
// is trimmed. "fr" comes first and "en" no longer changes the language.
TEST_F(MultilingualTokenizer, KeepsTagsOutOfTheTextAndTakesTheFirstAsLanguage) {
    const std::vector<std::int64_t> ids{1, 2, 3, 4};
    EXPECT_EQ(tokenizer->decode(ids), (sonqua::NemotronMultilingualDecoded{"bonjour", "fr"}));
    // A tag without a piece names nothing, so a later one still can.
    const std::vector<std::int64_t> unnamed{42, 5, 4};
    EXPECT_EQ(tokenizer->decode(unnamed), (sonqua::NemotronMultilingualDecoded{"a", "en"}));
    const std::vector<std::int64_t> bare{9};
    // A listed tag without angle brackets still names the language, with its piece taken
    // unchanged.
    EXPECT_EQ(tokenizer->decode(bare).detectedLanguage, "plain");
}

// The three pieces join to "▁a▁▁b". The two markers in a row become one space, and the leading one
// disappears.
TEST_F(MultilingualTokenizer, CollapsesSpaceRunsAndDecodesNothingToNothing) {
    const std::vector<std::int64_t> ids{5, 6, 7};
    EXPECT_EQ(tokenizer->decode(ids).text, "a b");
    EXPECT_EQ(tokenizer->decode({}), (sonqua::NemotronMultilingualDecoded{}));
}

// The lookup is case-sensitive, unlike the prompt lookup, and an id beyond the vocabulary gives no
// value instead of an error. Brackets are stripped only as a pair, so a lone "<" or ">" stays as
// it is.
TEST_F(MultilingualTokenizer, FindsTagIdsOnlyAmongTheTagsAndExactly) {
    EXPECT_EQ(tokenizer->langTagTokenId("en"), 4);
    EXPECT_EQ(tokenizer->langTagTokenId("EN"), std::nullopt);
    // "<de>" is a piece but not a tag id.
    EXPECT_EQ(tokenizer->langTagTokenId("de"), std::nullopt);
    EXPECT_EQ(tokenizer->rawToken(2), "\u2581bon");
    EXPECT_EQ(tokenizer->rawToken(std::int64_t{1} << 40), std::nullopt);
    EXPECT_EQ(NemotronMultilingualTokenizer::stripAngleBrackets("<>"), "");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripAngleBrackets("<"), "<");
    EXPECT_EQ(NemotronMultilingualTokenizer::stripAngleBrackets(">"), ">");
}

} // namespace
