#pragma once

#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Failures of the Silero voice-activity detector.
class VadError : public platform::Error {
public:
    enum class Case { modelProcessingFailed, notInitialized, modelLoadingFailed };

    // "Model processing failed: " + detail.
    static VadError modelProcessingFailed(std::string detail);
    // "VAD system not initialized".
    static VadError notInitialized();
    // "Failed to load VAD model".
    static VadError modelLoadingFailed();

    Case errorCase() const { return case_; }
    // The text modelProcessingFailed carries; empty for the other cases.
    const std::string& detail() const { return detail_; }
    std::string errorDescription() const { return what(); }

private:
    VadError(Case errorCase, const std::string& description, std::string detail = {})
        : Error(description), case_(errorCase), detail_(std::move(detail)) {}

    Case case_;
    std::string detail_;
};

} // namespace sonqua
