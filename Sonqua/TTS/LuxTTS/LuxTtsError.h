#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The one error of every LuxTTS operation; each case has one fixed description with its payload written in.
class LuxTtsError : public platform::Error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        tokenizerFailed,
        invalidPromptAudio,
        inputTooLong,
        degenerateDuration,
        inferenceFailed,
        notInitialized,
    };

    static LuxTtsError downloadFailed(std::string message);
    static LuxTtsError modelFileNotFound(std::string name);
    static LuxTtsError corruptedModel(std::string name, std::string underlying);
    static LuxTtsError tokenizerFailed(std::string message);
    static LuxTtsError invalidPromptAudio(std::string message);
    static LuxTtsError inputTooLong(std::string message);
    static LuxTtsError degenerateDuration(std::int64_t featuresLength, std::int64_t tokensCount);
    static LuxTtsError inferenceFailed(std::string stage, std::string underlying);
    static LuxTtsError notInitialized();

    Case errorCase() const { return case_; }
    // The first text a case carries (the message, the file name or the stage); empty for the others.
    const std::string& message() const { return message_; }
    // The underlying failure of corruptedModel and inferenceFailed; empty for the others.
    const std::string& underlying() const { return underlying_; }
    // The payload of degenerateDuration; 0 for the others.
    std::int64_t featuresLength() const { return featuresLength_; }
    std::int64_t tokensCount() const { return tokensCount_; }
    std::string errorDescription() const { return what(); }

    friend bool operator==(const LuxTtsError& a, const LuxTtsError& b) {
        return a.case_ == b.case_ && a.description() == b.description();
    }

private:
    LuxTtsError(Case errorCase, const std::string& description, std::string message = {},
                std::string underlying = {})
        : Error(description), case_(errorCase), message_(std::move(message)),
          underlying_(std::move(underlying)) {}

    Case case_;
    std::string message_;
    std::string underlying_;
    std::int64_t featuresLength_ = 0;
    std::int64_t tokensCount_ = 0;
};

} // namespace sonqua
