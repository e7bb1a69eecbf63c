/*
 * Pairs each synthesis failure with its sentence and keeps the bare payload beside it, so callers
 * can tell which output was at fault without parsing the message.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesisError.h"

#include <utility>

namespace sonqua {

NeuTtsSynthesisError::NeuTtsSynthesisError(Case errorCase, const std::string& description, std::string output)
    : platform::Error(description), case_(errorCase), output_(std::move(output)) {}

NeuTtsSynthesisError NeuTtsSynthesisError::missingOutput(const std::string& what) {
    return {Case::missingOutput, "Model output '" + what + "' missing or has unexpected type", what};
}

NeuTtsSynthesisError NeuTtsSynthesisError::noSpeechGenerated() {
    return {Case::noSpeechGenerated, "The language model produced no speech tokens", std::string()};
}

} // namespace sonqua
