#pragma once

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The error of the Sortformer diarizers, their models and their state updater. Its description is the
// case's fixed text, followed by the message for the cases that carry one.
class SortformerError : public platform::Error {
public:
    enum class Case {
        modelLoadFailed,
        preprocessorFailed,
        inferenceFailed,
        invalidState,
        configurationError,
        insufficientChunkLength,
        insufficientPredsLength,
        notInitialized,
        invalidAudioData
    };
    using enum Case;

    // "Failed to load Sortformer model: " and the message.
    static SortformerError modelLoadFailedError(std::string message);
    // "Preprocessor failed: ".
    static SortformerError preprocessorFailedError(std::string message);
    // "Inference failed: ".
    static SortformerError inferenceFailedError(std::string message);
    // "Invalid state: ".
    static SortformerError invalidStateError(std::string message);
    // "Configuration error: ".
    static SortformerError configurationErrorError(std::string message);
    // "Insufficient chunk length: ".
    static SortformerError insufficientChunkLengthError(std::string message);
    // "Insufficient preds length: ".
    static SortformerError insufficientPredsLengthError(std::string message);
    // "Sortformer diarizer not initialized. Call initialize() first."
    static SortformerError notInitializedError();
    // "Invalid audio data provided."
    static SortformerError invalidAudioDataError();

    Case errorCase() const { return case_; }
    // Empty for the two cases without one.
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

    friend bool operator==(const SortformerError& a, const SortformerError& b) {
        return a.case_ == b.case_ && a.message_ == b.message_;
    }

private:
    SortformerError(Case errorCase, std::string_view prefix, std::string message)
        : Error(std::string(prefix) + message), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
