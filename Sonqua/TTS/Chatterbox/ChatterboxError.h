#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The one error of both Chatterbox engines, multilingual and Nano; each case has one fixed description
// with its payload written in.
class ChatterboxError : public platform::Error {
public:
    enum class Case {
        downloadFailed,
        modelNotFound,
        malformedAsset,
        unsupportedLanguage,
        textTooLong,
        generationTooLong,
        processingFailed,
    };

    static ChatterboxError downloadFailed(std::string message);
    static ChatterboxError modelNotFound(std::string message);
    static ChatterboxError malformedAsset(std::string message);
    // `language` lower-cased by the caller.
    static ChatterboxError unsupportedLanguage(std::string language);
    static ChatterboxError textTooLong(int tokens, int max);
    static ChatterboxError generationTooLong(int tokens, int max);
    static ChatterboxError processingFailed(std::string message);

    Case errorCase() const { return case_; }
    // The message or language code; empty for the two budget cases.
    const std::string& text() const { return text_; }
    // The counts of textTooLong and generationTooLong; 0 for the others.
    int tokens() const { return tokens_; }
    int max() const { return max_; }

private:
    ChatterboxError(Case errorCase, const std::string& description, std::string text, int tokens = 0,
                    int max = 0);

    Case case_;
    std::string text_;
    int tokens_;
    int max_;
};

} // namespace sonqua
