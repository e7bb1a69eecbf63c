/*
 * Builds the engine's errors, each factory pairing a case with a finished description and the
 * payload callers can read back. The descriptions are composed here once, so text() and
 * tokenCount() hold the raw values without parsing.
 */
#include "Sonqua/TTS/StyleTTS2Error.h"

#include <string>

namespace sonqua {

namespace {
// The largest token-axis bucket; the description names it.
constexpr std::int64_t largestBucket = 256;
} // namespace

// Braced initialisers are evaluated left to right, so the description has copied the name before
// it is moved into the payload. Parentheses would not guarantee that order.
StyleTTS2Error StyleTTS2Error::modelFileNotFound(std::string fileName) {
    return {Case::modelFileNotFound, "StyleTTS2 model file not found: " + fileName, std::move(fileName)};
}

// Only the file name is kept as payload; the underlying reason appears in the description alone.
StyleTTS2Error StyleTTS2Error::corruptedModel(std::string fileName, std::string underlying) {
    return {Case::corruptedModel, "StyleTTS2 model appears corrupted: " + fileName + " (" + underlying + ")",
            std::move(fileName)};
}

StyleTTS2Error StyleTTS2Error::downloadFailed(std::string message) {
    return {Case::downloadFailed, "StyleTTS2 download failed: " + message, std::move(message)};
}

StyleTTS2Error StyleTTS2Error::unsupportedReferenceAudio(std::string message) {
    return {Case::unsupportedReferenceAudio, "StyleTTS2 reference audio could not be loaded: " + message,
            std::move(message)};
}

// The empty text fills the third position so that the count reaches the fourth. The limit is only
// written into the description, so tokenCount() returns the offending count.
StyleTTS2Error StyleTTS2Error::textTooLong(std::int64_t tokenCount, std::int64_t maxLength) {
    return {Case::textTooLong,
            "Text produced " + std::to_string(tokenCount) + " tokens; StyleTTS2 max bucket holds " +
                std::to_string(maxLength) + ".",
            {},
            tokenCount};
}

StyleTTS2Error StyleTTS2Error::noBucketAvailable(std::int64_t tokenCount) {
    return {Case::noBucketAvailable,
            "No StyleTTS2 token-axis bucket fits " + std::to_string(tokenCount) +
                " tokens (max bucket = " + std::to_string(largestBucket) + ").",
            {},
            tokenCount};
}

StyleTTS2Error StyleTTS2Error::phonemizationFailed(std::string message) {
    return {Case::phonemizationFailed, "StyleTTS2 phonemization failed: " + message, std::move(message)};
}

// text() returns the stage name, which lets a caller tell stages apart without reading the
// description.
StyleTTS2Error StyleTTS2Error::inferenceFailed(std::string stage, std::string underlying) {
    return {Case::inferenceFailed, "StyleTTS2 " + stage + " inference failed: " + underlying,
            std::move(stage)};
}

StyleTTS2Error StyleTTS2Error::invalidTensorShape(std::string stage, std::string expected, std::string got) {
    return {Case::invalidTensorShape,
            "StyleTTS2 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got,
            std::move(stage)};
}

// Leaves both payload arguments at their defaults, an empty text and a count of 0.
StyleTTS2Error StyleTTS2Error::notInitialized() {
    return {Case::notInitialized, "StyleTTS2 manager has not been initialized. Call initialize() first."};
}

} // namespace sonqua
