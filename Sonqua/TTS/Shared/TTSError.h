#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The generic speech-synthesis error. Every case carries one text: a message, or a model's name.
class TTSError : public platform::Error {
public:
    enum class Case { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    // "Download failed: " + message.
    static TTSError downloadFailed(std::string message);
    // "Model " + name + " is corrupted".
    static TTSError corruptedModel(std::string modelName);
    // "Model " + name + " not found".
    static TTSError modelNotFound(std::string modelName);
    // "Processing failed: " + message.
    static TTSError processingFailed(std::string message);

    Case errorCase() const { return case_; }
    // The message or model name the case carries.
    const std::string& payload() const { return payload_; }
    std::string errorDescription() const { return what(); }

private:
    TTSError(Case errorCase, std::string payload, const std::string& description)
        : Error(description), case_(errorCase), payload_(std::move(payload)) {}

    Case case_;
    std::string payload_;
};

} // namespace sonqua
