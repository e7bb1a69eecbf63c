/*
 * Compares the descriptions of errors built by the LuxTtsError factories with their exact texts,
 * then reads two payloads back through their accessors.
 */
#include <gtest/gtest.h>

#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

namespace sonqua {
namespace {

TEST(LuxTtsError, DescriptionsWriteTheirPayloadsIntoTheFixedTexts) {
    // The payloads are short samples that are easy to find in the text. The token count of -40
    // shows that a negative number keeps its sign, and notInitialized is the one row without a
    // payload.
    const std::vector<std::pair<LuxTtsError, std::string>> cases{
        {LuxTtsError::downloadFailed("offline"), "LuxTTS model download failed: offline"},
        {LuxTtsError::modelFileNotFound("TextEncoder.mlmodelc"),
         "LuxTTS model file not found: TextEncoder.mlmodelc"},
        {LuxTtsError::corruptedModel("Vocoder.mlmodelc", "bad weights"),
         "LuxTTS model Vocoder.mlmodelc failed to load: bad weights"},
        {LuxTtsError::tokenizerFailed("x"), "LuxTTS tokenizer failure: x"},
        {LuxTtsError::invalidPromptAudio("empty"), "LuxTTS prompt audio invalid: empty"},
        {LuxTtsError::inputTooLong("300 tokens"),
         "LuxTTS input exceeds the fixed CoreML shape bucket: 300 tokens"},
        {LuxTtsError::degenerateDuration(12, -40),
         "LuxTTS duration estimate is degenerate: features length 12 < token count -40 yields < 1 frame per "
         "token, "
         "which would collapse every frame onto the pad slot (prompt too short or too many tokens)"},
        {LuxTtsError::inferenceFailed("decoder", "shape"), "LuxTTS inference failed at decoder: shape"},
        {LuxTtsError::notInitialized(), "LuxTTS is not initialized. Call initialize() first."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.errorDescription(), description);
    }
    // Both checks read the second argument of a two-argument factory, so a mix-up with the first
    // would show: 40 and not 12, "u" and not "m".
    EXPECT_EQ(LuxTtsError::degenerateDuration(12, 40).tokensCount(), 40);
    EXPECT_EQ(LuxTtsError::corruptedModel("m", "u").underlying(), "u");
}

} // namespace
} // namespace sonqua
