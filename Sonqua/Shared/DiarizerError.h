#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The diarizers' error, shared by the chunked diarizer, its models, the segmentation step
// and the aligned-buffer pool. Each case has one fixed description.
class DiarizerError : public platform::Error {
public:
    enum class Case {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    static DiarizerError processingFailed(std::string message);
    static DiarizerError notInitialized();
    static DiarizerError modelDownloadFailed();
    static DiarizerError modelCompilationFailed();
    static DiarizerError embeddingExtractionFailed();
    static DiarizerError invalidAudioData();
    static DiarizerError memoryAllocationFailed();
    static DiarizerError invalidArrayBounds();

    Case errorCase() const { return case_; }
    // The text a processingFailed error carries; empty for the other cases.
    const std::string& message() const { return message_; }

    friend bool operator==(const DiarizerError& a, const DiarizerError& b) {
        return a.case_ == b.case_ && a.message_ == b.message_;
    }

private:
    DiarizerError(Case errorCase, const std::string& description, std::string message = {})
        : Error(description), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
