#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The one error of the StyleTTS2 engine and of the English front end it shares with Murrel; each case
// has one fixed description with its payload written in.
class StyleTTS2Error : public platform::Error {
public:
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedReferenceAudio,
        textTooLong,
        noBucketAvailable,
        phonemizationFailed,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
    };

    static StyleTTS2Error modelFileNotFound(std::string fileName);
    static StyleTTS2Error corruptedModel(std::string fileName, std::string underlying);
    static StyleTTS2Error downloadFailed(std::string message);
    static StyleTTS2Error unsupportedReferenceAudio(std::string message);
    static StyleTTS2Error textTooLong(std::int64_t tokenCount, std::int64_t maxLength);
    static StyleTTS2Error noBucketAvailable(std::int64_t tokenCount);
    static StyleTTS2Error phonemizationFailed(std::string message);
    static StyleTTS2Error inferenceFailed(std::string stage, std::string underlying);
    static StyleTTS2Error invalidTensorShape(std::string stage, std::string expected, std::string got);
    static StyleTTS2Error notInitialized();

    Case errorCase() const { return case_; }
    // The first text a case carries (file name, message or stage); empty for the others.
    const std::string& text() const { return text_; }
    // The token count of textTooLong and noBucketAvailable; 0 for the others.
    std::int64_t tokenCount() const { return tokenCount_; }

private:
    StyleTTS2Error(Case errorCase, const std::string& description, std::string text = {},
                   std::int64_t tokenCount = 0)
        : Error(description), case_(errorCase), text_(std::move(text)), tokenCount_(tokenCount) {}

    Case case_;
    std::string text_;
    std::int64_t tokenCount_;
};

} // namespace sonqua
