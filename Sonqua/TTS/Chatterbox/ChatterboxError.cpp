/*
 * Builds the errors that both Chatterbox engines throw. Each factory writes its payload into one
 * description and passes both to the private constructor, which hands the description to the base
 * class and keeps the payload for the accessors. The factories that take a message or a language
 * fill only the text, the two budget factories only the counts.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"

#include <utility>

#include <fmt/format.h>

#include "Sonqua/TTS/Chatterbox/ChatterboxConstants.h"

namespace sonqua {

ChatterboxError::ChatterboxError(Case errorCase, const std::string& description, std::string text, int tokens,
                                 int max)
    : Error(description), case_(errorCase), text_(std::move(text)), tokens_(tokens), max_(max) {}

ChatterboxError ChatterboxError::downloadFailed(std::string message) {
    // The elements of a braced list are evaluated left to right, so the description copies the
    // message before it is moved away. In a parenthesized constructor call the order would be
    // unspecified and the description could lose the message. The other message factories rely on
    // the same order.
    return {Case::downloadFailed, "Chatterbox download failed: " + message, std::move(message)};
}

ChatterboxError ChatterboxError::modelNotFound(std::string message) {
    return {Case::modelNotFound, "Chatterbox model not found: " + message, std::move(message)};
}

ChatterboxError ChatterboxError::malformedAsset(std::string message) {
    return {Case::malformedAsset, "Chatterbox asset is malformed: " + message, std::move(message)};
}

ChatterboxError ChatterboxError::unsupportedLanguage(std::string language) {
    // The set is sorted, so the list comes out in ascending order.
    const std::string description =
        fmt::format("Chatterbox language '{}' is not supported by the grapheme frontend yet (needs "
                    "language-specific text preprocessing). Supported: {}",
                    language, fmt::join(ChatterboxConstants::supportedLanguages(), ", "));
    // The description already holds its own copy of the code, so the argument can be moved.
    return {Case::unsupportedLanguage, description, std::move(language)};
}

ChatterboxError ChatterboxError::textTooLong(int tokens, int max) {
    return {
        Case::textTooLong,
        fmt::format("Text tokenizes to {} BPE tokens but the usable budget is {} (the prefill window minus "
                    "the voice's conditioning); split the text",
                    tokens, max),
        {},
        tokens,
        max};
}

// The budget is divided in floating point to give seconds: a max of 410 prints as 16.4 s.
ChatterboxError ChatterboxError::generationTooLong(int tokens, int max) {
    // 25 speech tokens make one second.
    return {Case::generationTooLong,
            fmt::format(
                "Generated {} speech tokens but the usable budget is {} \u2248 {:.1f} s of audio (the flow "
                "bucket minus the voice's prompt tokens); split the text or load "
                "ChatterboxNanoOutputCapacity.extended (Nano only)",
                tokens, max, static_cast<double>(max) / 25.0),
            {},
            tokens,
            max};
}

ChatterboxError ChatterboxError::processingFailed(std::string message) {
    return {Case::processingFailed, "Chatterbox synthesis failed: " + message, std::move(message)};
}

} // namespace sonqua
