#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The PocketTTS engine's error: four cases, each carrying one message.
class PocketTTSError : public platform::Error {
public:
    enum class Case { downloadFailed, corruptedModel, modelNotFound, processingFailed };
    using enum Case;

    // "Download failed: " + message.
    static PocketTTSError downloadFailedError(std::string message);
    // "Model " + message + " is corrupted".
    static PocketTTSError corruptedModelError(std::string message);
    // "Model " + message + " not found".
    static PocketTTSError modelNotFoundError(std::string message);
    // "Processing failed: " + message.
    static PocketTTSError processingFailedError(std::string message);

    Case errorCase() const { return case_; }
    const std::string& message() const { return message_; }

private:
    PocketTTSError(Case errorCase, std::string message, const std::string& description);

    Case case_;
    std::string message_;
};

} // namespace sonqua
