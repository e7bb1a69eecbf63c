/*
 * Covers the values around a recognition result: the configuration, the result with its JSON form,
 * the words built from token timings, and the error messages. Configuration limits are checked
 * through the ten-argument constructor, while other tests set fields directly. JSON uses
 * nlohmann's conversions, so encoding is an assignment and decoding a get call; optional result
 * fields are written when they are set and left out otherwise.
 */
#include "Sonqua/Shared/Recognition/ASRResult.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/TdtDecoderV2.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Shared/Recognition/WordTiming.h"

namespace {

using nlohmann::ordered_json;
using sonqua::ASRConfig;
using sonqua::ASRError;
using sonqua::ASRResult;
using sonqua::TdtConfig;
using sonqua::TokenTiming;
using sonqua::WordTiming;

TEST(ASRConfigTest, DefaultsAndTheTwoClampedValues) {
    const ASRConfig& config = ASRConfig::defaultConfig();
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.tdtConfig, TdtConfig::defaultConfig());
    EXPECT_EQ(config.encoderHiddenSize, 1024);
    EXPECT_EQ(config.parallelChunkConcurrency, 4);
    EXPECT_TRUE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 480000);
    EXPECT_FALSE(config.melChunkContextOverride);
    EXPECT_FALSE(config.dualDecodeArbitration);
    EXPECT_TRUE(config.seamGapRepair);
    EXPECT_EQ(config.seamGapRepairMinGapSeconds, 1.5);
    // An unset override counts as on; an explicit false is what turns the context off, as checked
    // below.
    EXPECT_TRUE(config.melChunkContext());

    const TdtConfig& tdt = TdtConfig::defaultConfig();
    EXPECT_EQ(tdt, (TdtConfig{true, 10, {0, 1, 2, 3, 4}, 8192, 20, 150, 5}));

    const auto make = [](std::int64_t concurrency, double minimumGap, std::optional<bool> melContext) {
        return ASRConfig(16000, {}, 1024, concurrency, true, 480000, melContext, false, true, minimumGap);
    };
    // Concurrency is raised to at least 1: 0 and -3 both become 1, and 8 passes unchanged.
    for (const auto& [given, stored] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {8, 8}})
        EXPECT_EQ(make(given, 1.5, {}).parallelChunkConcurrency, stored) << given;
    // The gap is raised to at least 0.5 seconds, and NaN must land there too. Comparisons with NaN
    // are false, so operand order matters in such a clamp: std::max(0.5, NaN) keeps 0.5, while
    // std::max(NaN, 0.5) returns NaN.
    for (const auto& [given, stored] :
         {std::pair{0.2, 0.5}, {2.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 0.5}})
        EXPECT_EQ(make(4, given, {}).seamGapRepairMinGapSeconds, stored) << given;
    EXPECT_FALSE(make(4, 1.5, false).melChunkContext());
    EXPECT_TRUE(make(4, 1.5, true).melChunkContext());
}

TEST(ASRConfigTest, TheV2DecoderConfigurationUsesBlank1024) {
    ASRConfig config;
    config.seamGapRepair = false;
    config.seamGapRepairMinGapSeconds = 3;
    // The decoder replaces a blank id other than 1024, and the seam gap values set above then fall
    // back to their defaults, true and 1.5. A configuration that already has 1024 is kept whole,
    // so the same two values survive in the check below.
    const auto adapted = sonqua::TdtDecoderV2(config).config;
    EXPECT_EQ(adapted.tdtConfig.blankId, 1024);
    EXPECT_TRUE(adapted.seamGapRepair);
    EXPECT_EQ(adapted.seamGapRepairMinGapSeconds, 1.5);

    config.tdtConfig.blankId = 1024;
    EXPECT_EQ(sonqua::TdtDecoderV2(config).config, config);
}

TEST(ASRResultTest, RealTimeFactorAndRescoring) {
    ASRResult result{"hello", 0.9f, 10, 2, std::vector<TokenTiming>{{" hello", 1, 0, 0.4, 0.9f}}, {}, {}, {}};
    EXPECT_FLOAT_EQ(result.rtfx(), 5.0f);
    // The factor is duration over processing time, 10 / 2 = 5 above; a time of 0 gives infinity,
    // which callers must be ready for.
    result.processingTime = 0;
    EXPECT_EQ(result.rtfx(), std::numeric_limits<float>::infinity());

    // Rescoring replaces the text and both term lists in the returned result but carries the token
    // timings over, so these still spell the old " hello".
    const auto rescored = result.withRescoring("Hello", std::vector<std::string>{"Hello"}, std::nullopt);
    EXPECT_EQ(rescored.text, "Hello");
    EXPECT_EQ(rescored.ctcDetectedTerms, std::vector<std::string>{"Hello"});
    EXPECT_FALSE(rescored.ctcAppliedTerms);
    EXPECT_EQ(rescored.tokenTimings, result.tokenTimings);
}

TEST(ASRResultTest, EncodesPresentFieldsInOrderAndDecodesThemBack) {
    const ASRResult bare{"hi", 0.9f, 1.5, 0.25, {}, {}, {}, {}};
    const ordered_json encoded = bare;
    // Widening 0.9f to double would print 0.8999999761581421, so the encoder has to write the
    // float's short decimal form. Reading 0.9 back gives the same float, which keeps the round
    // trip exact.
    EXPECT_EQ(encoded.dump(), R"({"text":"hi","confidence":0.9,"duration":1.5,"processingTime":0.25})");
    EXPECT_EQ(encoded.get<ASRResult>(), bare);

    ASRResult full = bare;
    full.tokenTimings = std::vector<TokenTiming>{{" hi", 7, 0.08, 0.16, 0.9f}};
    full.performanceMetrics = sonqua::ASRPerformanceMetrics{0.1, 0.2, 0.3, 0.6, 2.5f, 100, std::nullopt};
    full.ctcDetectedTerms = std::vector<std::string>{"Hi"};
    // An empty list is still a value: its key is written, and it comes back as an empty list and
    // not as an unset one.
    full.ctcAppliedTerms = std::vector<std::string>{};
    const ordered_json all = full;
    std::vector<std::string> keys;
    for (const auto& item : all.items())
        keys.push_back(item.key());
    // ordered_json keeps insertion order, so this pins the order in which the encoder adds its
    // keys. A plain nlohmann::json would sort them.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"text", "confidence", "duration", "processingTime", "tokenTimings",
                                        "performanceMetrics", "ctcDetectedTerms", "ctcAppliedTerms"}));
    EXPECT_EQ(all["tokenTimings"][0].dump(),
              R"({"token":" hi","tokenId":7,"startTime":0.08,"endTime":0.16,"confidence":0.9})");
    EXPECT_EQ(all.get<ASRResult>(), full);
}

TEST(ASRResultTest, DecodingRequiresTheFourScalarsAndIgnoresTheRest) {
    const auto decode = [](const char* text) { return ordered_json::parse(text).get<ASRResult>(); };
    // A null optional field reads as unset, an unknown key is skipped, and whole numbers are
    // accepted for the floating-point fields.
    const auto decoded = decode(
        R"({"text":"a","confidence":1,"duration":2,"processingTime":3,"tokenTimings":null,"extra":true})");
    EXPECT_EQ(decoded.text, "a");
    EXPECT_FALSE(decoded.tokenTimings);
    // Each text is valid JSON, so the exception has to come from the conversion. By default
    // nlohmann turns true into 1 for a float and cuts 1.5 to 1 for an integer, so the second and
    // third texts fail only if the decoder checks the types itself.
    for (const char* broken : {R"({"text":"a","confidence":1,"processingTime":3})",
                               R"({"text":"a","confidence":true,"duration":2,"processingTime":3})",
                               R"({"text":"a","confidence":1,"duration":2,"processingTime":3,
                                   "tokenTimings":[{"token":"a","tokenId":1.5,"startTime":0,"endTime":1,
                                                    "confidence":1}]})",
                               R"({"text":"a","confidence":1,"duration":2,"processingTime":3,
                                   "tokenTimings":[{"token":"a","startTime":0,"endTime":1,"confidence":1}]})"})
        EXPECT_THROW(decode(broken), nlohmann::json::exception) << broken;

    const auto word = ordered_json::parse(R"({"word":"hi","startTime":0.1,"endTime":0.2})").get<WordTiming>();
    EXPECT_EQ(word, (WordTiming{"hi", 0.1, 0.2}));
    EXPECT_EQ(ordered_json(word).dump(), R"({"word":"hi","startTime":0.1,"endTime":0.2})");
    EXPECT_THROW(ordered_json::parse(R"({"word":"hi","startTime":0.1})").get<WordTiming>(),
                 nlohmann::json::exception);
}

TEST(WordTimingTest, PiecesJoinIntoWords) {
    struct Case {
        const char* name;
        std::vector<TokenTiming> pieces;
        std::vector<WordTiming> words;
    };
    const auto piece = [](const char* text, double start, double end) {
        return TokenTiming{text, 0, start, end, 1};
    };
    // A mark opens a new word; a piece without one extends the current word and moves its end, so
    // "lo" stretches Hello to 0.16. A bare mark opens nothing, and bar starts at 0.1. A mark plus
    // a space does open a word at 0.0, and trimming " x" later leaves "x" from 0.0 to 0.2. U+0301
    // fuses with the mark into one grapheme, so marks must be compared by whole graphemes, not by
    // leading bytes.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"only blanks and pads", {piece("<blank>", 0, 1), piece("<pad>", 1, 2), piece("", 2, 3)}, {}},
        {"words with punctuation",
         {piece("\u2581Hel", 0.00, 0.08), piece("lo", 0.08, 0.16), piece("\u2581world", 0.24, 0.40),
          piece(".", 0.40, 0.48)},
         {{"Hello", 0.00, 0.16}, {"world.", 0.24, 0.48}}},
        {"a first piece without a mark", {piece("abc", 0.1, 0.2)}, {{"abc", 0.1, 0.2}}},
        {"a space as the mark", {piece(" foo", 0.1, 0.2)}, {{"foo", 0.1, 0.2}}},
        {"a bare mark starts nothing",
         {piece("\u2581", 0.0, 0.1), piece("bar", 0.1, 0.2)},
         {{"bar", 0.1, 0.2}}},
        {"a word of spaces takes the next piece",
         {piece("\u2581 ", 0.0, 0.1), piece("x", 0.1, 0.2)},
         {{"x", 0.0, 0.2}}},
        {"tabs and no-break spaces are trimmed, line breaks are not",
         {piece("\u2581\tA\u00A0", 0, 1), piece("\u2581B\n", 1, 2)},
         {{"A", 0, 1}, {"B\n", 1, 2}}},
        {"a mark with a combining accent is no mark",
         {piece("\u2581\u0301x", 0, 1)},
         {{"\u2581\u0301x", 0, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sonqua::buildWordTimings(c.pieces), c.words) << c.name;
}

TEST(ASRErrorTest, EachCaseHasItsMessage) {
    const auto underlying = std::make_exception_ptr(std::runtime_error("disk gone"));
    // The streaming and file cases take their cause as an exception_ptr and end with its what()
    // text. unsupportedPlatform uses its argument as the whole message, without a prefix.
    const std::pair<ASRError, std::string> cases[] = {
        {ASRError::processingFailed("Invalid encoder output"),
         "ASR processing failed: Invalid encoder output"},
        {ASRError::unsupportedPlatform("Needs a newer system"), "Needs a newer system"},
        {ASRError::streamingConversionFailed(underlying), "Streaming audio conversion failed: disk gone"},
        {ASRError::fileAccessFailed("/tmp/a.wav", underlying),
         "Failed to access audio file at /tmp/a.wav: disk gone"},
        {ASRError::encoderInstantiationFailed("no program"),
         "Encoder ANE program failed to instantiate: no program"},
        {ASRError::notInitialized(), "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), "CoreML model compilation failed after recovery attempts."},
    };
    for (const auto& [error, message] : cases)
        EXPECT_EQ(error.errorDescription(), message);
}

} // namespace
