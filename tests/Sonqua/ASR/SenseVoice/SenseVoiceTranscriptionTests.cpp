/*
 * Checks the text side of SenseVoice without models: lifting tags out of decoded text, collapsing
 * per-frame ids, choosing the bucket for a frame count and reading precision names. The tests are
 * tables or direct calls and share no state.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceTranscription.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/SenseVoice/SenseVoiceConfig.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceEncoderPrecision.h"

namespace sonqua {
namespace {

// A language code wins over an earlier tag, as in HAPPY, ko giving ko; with no language code the
// first tag is taken, as in HAPPY, BGM giving HAPPY. In the nospeech case the first tag is kept
// although zh follows.
TEST(SenseVoiceTranscriptionTests, LiftsTheTagsAndFindsTheLanguage) {
    const std::vector<std::pair<std::string, SenseVoiceTranscription>> cases{
        {"<|en|><|NEUTRAL|><|Speech|>hello world", {"hello world", "en", {"en", "NEUTRAL", "Speech"}}},
        {"<|HAPPY|><|ko|>annyeong", {"annyeong", "ko", {"HAPPY", "ko"}}},
        {"<|HAPPY|><|BGM|>la", {"la", "HAPPY", {"HAPPY", "BGM"}}},
        {"<|nospeech|><|zh|>", {"", "nospeech", {"nospeech", "zh"}}},
        {"plain words", {"plain words", std::nullopt, {}}},
        // A tag inside the text leaves both its spaces; only the ends are trimmed, line breaks stay.
        {" \tone <|Laughter|> two\n", {"one  two\n", "Laughter", {"Laughter"}}},
    };
    for (const auto& [decoded, expected] : cases) {
        EXPECT_EQ(SenseVoiceTranscription::parse(decoded), expected) << decoded;
    }
}

TEST(SenseVoiceTranscriptionTests, CollapsesRunsAndDropsBlanks) {
    // Repeats merge before the blank 0 is dropped, so 5, 5, 0, 5 gives two 5s; dropping blanks
    // first would give one.
    EXPECT_EQ(SenseVoiceTranscription::collapse(std::vector<int>{0, 5, 5, 0, 5, 7, 7, 0}),
              (std::vector<int>{5, 5, 7}));
    EXPECT_EQ(SenseVoiceTranscription::collapse(std::vector<int>{3, 3, 4, 3}), (std::vector<int>{3, 4, 3}));
    EXPECT_TRUE(SenseVoiceTranscription::collapse(std::vector<int>{0, 0}).empty());
}

TEST(SenseVoiceConfigTests, PicksTheFirstBucketThatHoldsTheFrames) {
    // A full bucket still fits, 128 in 128, and one more frame moves to the next. Past the
    // largest, 2000 frames still get 1800.
    const std::vector<std::pair<std::size_t, std::size_t>> cases{{1, 128},     {128, 128},   {129, 256},
                                                                 {1024, 1024}, {1025, 1800}, {2000, 1800}};
    for (const auto& [frames, bucket] : cases) {
        EXPECT_EQ(SenseVoiceConfig::pickBucket(frames), bucket) << frames;
    }
}

TEST(SenseVoiceConfigTests, PrecisionsAreTheirExactRawValues) {
    // Matching is case-sensitive, so FP16 gives no value.
    EXPECT_EQ(SenseVoiceEncoderPrecision::fromRawValue("fp32"), SenseVoiceEncoderPrecision::fp32);
    EXPECT_EQ(SenseVoiceEncoderPrecision::fromRawValue("FP16"), std::nullopt);
    EXPECT_EQ(SenseVoiceEncoderPrecision(SenseVoiceEncoderPrecision::int8).encoderModelName(),
              "SenseVoiceSmall_int8");
    EXPECT_EQ(SenseVoiceEncoderPrecision(SenseVoiceEncoderPrecision::fp32).encoderComputeUnits(),
              platform::ComputeUnits::all);
}

} // namespace
} // namespace sonqua
