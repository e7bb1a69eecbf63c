#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The error of the LS-EEND model, front end and diarizer. Its cases carry their message as a payload;
// the description is the generic one of an error without texts of its own.
class LSEENDError : public platform::Error {
public:
    enum class Case { initializationFailed, inferenceFailed, invalidInputSize, notInitialized };
    using enum Case;

    // "No `config` found in model metadata", or the missing-download message.
    static LSEENDError initializationFailedError(std::string message);
    // "Probs innermost stride must be 1. CoreML model produced strides: [40, 8, 2]."
    static LSEENDError inferenceFailedError(std::string message);
    // "Input size mismatch: new=5 expected=10"
    static LSEENDError invalidInputSizeError(std::string message);
    // A model or front end that an operation needs is not there.
    static LSEENDError notInitializedError();

    Case errorCase() const { return case_; }
    // Empty for notInitialized.
    const std::string& message() const { return message_; }

private:
    LSEENDError(Case errorCase, std::string message);

    Case case_;
    std::string message_;
};

} // namespace sonqua
