/*
 * Builds each LuxTTS error through a named factory for its case, which writes the payload into the
 * description and also keeps it for the accessors. Equality compares case and description, so
 * errors of one case with different descriptions are unequal.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

#include <fmt/format.h>

namespace sonqua {

LuxTtsError LuxTtsError::downloadFailed(std::string message) {
    // Braces evaluate their arguments from left to right, so the description has copied message
    // before it is moved from. In a call with parentheses the order would be open, and the
    // description could be built from an emptied string.
    return {Case::downloadFailed, "LuxTTS model download failed: " + message, std::move(message)};
}

LuxTtsError LuxTtsError::modelFileNotFound(std::string name) {
    return {Case::modelFileNotFound, "LuxTTS model file not found: " + name, std::move(name)};
}

LuxTtsError LuxTtsError::corruptedModel(std::string name, std::string underlying) {
    return {Case::corruptedModel, "LuxTTS model " + name + " failed to load: " + underlying, std::move(name),
            std::move(underlying)};
}

LuxTtsError LuxTtsError::tokenizerFailed(std::string message) {
    return {Case::tokenizerFailed, "LuxTTS tokenizer failure: " + message, std::move(message)};
}

LuxTtsError LuxTtsError::invalidPromptAudio(std::string message) {
    return {Case::invalidPromptAudio, "LuxTTS prompt audio invalid: " + message, std::move(message)};
}

LuxTtsError LuxTtsError::inputTooLong(std::string message) {
    return {Case::inputTooLong, "LuxTTS input exceeds the fixed CoreML shape bucket: " + message,
            std::move(message)};
}

LuxTtsError LuxTtsError::degenerateDuration(std::int64_t featuresLength, std::int64_t tokensCount) {
    // The constructor takes texts only, so the two counts are set afterwards. They are not
    // compared here: the wording presumes a caller that found fewer features than tokens.
    LuxTtsError error(
        Case::degenerateDuration,
        fmt::format("LuxTTS duration estimate is degenerate: features length {} < token count {} "
                    "yields < 1 frame per token, which would collapse every frame onto the pad "
                    "slot (prompt too short or too many tokens)",
                    featuresLength, tokensCount));
    error.featuresLength_ = featuresLength;
    error.tokensCount_ = tokensCount;
    return error;
}

LuxTtsError LuxTtsError::inferenceFailed(std::string stage, std::string underlying) {
    return {Case::inferenceFailed, "LuxTTS inference failed at " + stage + ": " + underlying,
            std::move(stage), std::move(underlying)};
}

LuxTtsError LuxTtsError::notInitialized() {
    return {Case::notInitialized, "LuxTTS is not initialized. Call initialize() first."};
}

} // namespace sonqua
