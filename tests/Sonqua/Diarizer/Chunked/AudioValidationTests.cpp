/*
 * Checks the limits of two validators, one for raw audio and one for speaker embeddings. The audio
 * check gathers its issues in a fixed order instead of stopping at the first, while the embedding
 * check gives a plain yes or no. Inputs sit just on either side of each limit, so a changed
 * comparison or constant shows up.
 */
#include "Sonqua/Diarizer/Chunked/AudioValidation.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// A sine of amplitude 0.5, loud enough to pass the loudness check, so that length alone decides
// the outcome.
std::vector<float> validationTone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
    }
    return samples;
}

TEST(AudioValidationTest, IssuesComeInTheirOrder) {
    // One sample short of a second at 16 kHz; 16000 samples are accepted further down.
    const AudioValidationResult shortTone = AudioValidation::validateAudio(validationTone(15999));
    EXPECT_FALSE(shortTone.isValid);
    EXPECT_EQ(shortTone.issues, std::vector<std::string>{"Audio too short (minimum 1 second)"});

    const AudioValidationResult silence = AudioValidation::validateAudio(std::vector<float>(16000, 0.0f));
    EXPECT_FALSE(silence.isValid);
    EXPECT_FLOAT_EQ(silence.durationSeconds, 1.0f);
    EXPECT_EQ(silence.issues, std::vector<std::string>{"Audio too quiet or silent"});

    // Empty input collects all three issues, in this order, and its duration is 0.
    const AudioValidationResult none = AudioValidation::validateAudio({});
    EXPECT_FALSE(none.isValid);
    EXPECT_EQ(none.durationSeconds, 0.0f);
    EXPECT_EQ(none.issues, (std::vector<std::string>{"Audio too short (minimum 1 second)", "No audio data",
                                                     "Audio too quiet or silent"}));

    const AudioValidationResult good = AudioValidation::validateAudio(validationTone(16000));
    EXPECT_TRUE(good.isValid);
    EXPECT_TRUE(good.issues.empty());
}

TEST(AudioValidationTest, EmbeddingsNeedFiniteValuesAndMagnitudeAboveATenth) {
    // At 0.1 in 256 places the magnitude would be 16 * 0.1 = 1.6, well above the limit, so only
    // the one bad value can cause the refusal. Infinity needs its own check, since it would
    // satisfy a minimum magnitude.
    std::vector<float> withNaN(256, 0.1f);
    withNaN[17] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInfinity(256, 0.1f);
    withInfinity[0] = std::numeric_limits<float>::infinity();
    // The magnitude is 16 * 0.006 = 0.096, just under 0.1; with 0.007 it is 0.112 and passes.
    EXPECT_FALSE(AudioValidation::validateEmbedding(std::vector<float>(256, 0.006f)));
    EXPECT_FALSE(AudioValidation::validateEmbedding(withNaN));
    EXPECT_FALSE(AudioValidation::validateEmbedding(withInfinity));
    EXPECT_FALSE(AudioValidation::validateEmbedding({}));
    EXPECT_TRUE(AudioValidation::validateEmbedding(std::vector<float>(256, 0.007f)));
}

} // namespace
} // namespace sonqua
