/*
 * Builds the errors that stop a prompt from being made. Each factory hands its case, a finished
 * sentence and the offending value to one private constructor, which gives the sentence to the
 * base class and keeps the rest for the accessors, so callers can react to a failure without
 * parsing its message.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsPromptError.h"

#include <utility>

#include <fmt/format.h>

#include "Sonqua/TTS/NeuTTS/NeuTtsConstants.h"

namespace sonqua {

NeuTtsPromptError::NeuTtsPromptError(Case errorCase, const std::string& description, std::string text,
                                     std::size_t length, std::size_t limit)
    : platform::Error(description), case_(errorCase), text_(std::move(text)), length_(length), limit_(limit) {
}

NeuTtsPromptError NeuTtsPromptError::unknownSpeaker(const std::string& speaker) {
    // The names are joined from the constants table, so the message follows that table when a
    // speaker is added or removed.
    return {Case::unknownSpeaker,
            fmt::format("Unknown speaker '{}'. Available: {}", speaker,
                        fmt::join(NeuTtsConstants::speakers, ", ")),
            speaker};
}

NeuTtsPromptError NeuTtsPromptError::unknownEmotion(const std::string& emotion) {
    return {Case::unknownEmotion,
            fmt::format("Unknown emotion '{}'. Available: {}", emotion,
                        fmt::join(NeuTtsConstants::emotions, ", ")),
            emotion};
}

NeuTtsPromptError NeuTtsPromptError::missingSpecialToken(const std::string& token) {
    return {Case::missingSpecialToken, "Special token " + token + " missing from tokenizer vocabulary",
            token};
}

NeuTtsPromptError NeuTtsPromptError::promptTooLong(std::size_t length, std::size_t limit) {
    // No name is at fault here, so the text stays empty and the two counts carry the details; the
    // other factories leave both counts at their default of 0.
    return {Case::promptTooLong,
            fmt::format("Prompt is {} tokens; prefill window is {}. Use shorter text.", length, limit),
            std::string(), length, limit};
}

NeuTtsPromptError NeuTtsPromptError::invalidSpeakerReference(const std::string& file,
                                                             const std::string& reason) {
    return {Case::invalidSpeakerReference, "Invalid speaker reference " + file + ": " + reason, file};
}

} // namespace sonqua
