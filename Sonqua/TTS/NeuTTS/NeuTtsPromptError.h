#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Why no prompt could be built: an unknown speaker or emotion, a special token the tokenizer lacks, or
// a prompt longer than the prefill window.
class NeuTtsPromptError : public platform::Error {
public:
    enum class Case {
        unknownSpeaker,
        unknownEmotion,
        missingSpecialToken,
        promptTooLong,
        invalidSpeakerReference
    };

    // "Unknown speaker '<speaker>'. Available: emily, paul, sophie, steven".
    static NeuTtsPromptError unknownSpeaker(const std::string& speaker);
    // "Unknown emotion '<emotion>'. Available: angry, disgusted, …, surprised".
    static NeuTtsPromptError unknownEmotion(const std::string& emotion);
    // "Special token <token> missing from tokenizer vocabulary".
    static NeuTtsPromptError missingSpecialToken(const std::string& token);
    // "Prompt is <length> tokens; prefill window is <limit>. Use shorter text."
    static NeuTtsPromptError promptTooLong(std::size_t length, std::size_t limit);
    // "Invalid speaker reference <file>: <reason>": a downloaded sample that is not the expected JSON.
    static NeuTtsPromptError invalidSpeakerReference(const std::string& file, const std::string& reason);

    Case errorCase() const { return case_; }
    // The speaker, emotion, token text or file; empty for promptTooLong.
    const std::string& text() const { return text_; }
    std::size_t length() const { return length_; }
    std::size_t limit() const { return limit_; }

private:
    NeuTtsPromptError(Case errorCase, const std::string& description, std::string text,
                      std::size_t length = 0, std::size_t limit = 0);

    Case case_;
    std::string text_;
    std::size_t length_;
    std::size_t limit_;
};

} // namespace sonqua
