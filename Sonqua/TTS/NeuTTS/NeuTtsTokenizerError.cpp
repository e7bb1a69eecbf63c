/*
 * Adds a fixed prefix for the description and keeps the bare reason for callers.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsTokenizerError.h"

#include <utility>

namespace sonqua {

// The base is initialized before the member, so the text is read before it is moved.
NeuTtsTokenizerError::NeuTtsTokenizerError(std::string message)
    : platform::Error("Malformed tokenizer.json: " + message), message_(std::move(message)) {}

NeuTtsTokenizerError NeuTtsTokenizerError::malformedTokenizerJson(const std::string& message) {
    return NeuTtsTokenizerError(message);
}

} // namespace sonqua
