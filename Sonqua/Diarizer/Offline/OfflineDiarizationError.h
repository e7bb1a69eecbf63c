/*
 * Declares an error that keeps its case and detail beside the full message, so that callers can
 * branch on the case without parsing text. Instances come from the static factories, since the
 * constructor is private.
 */
#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The offline diarizer's error: a fixed prefix per case followed by its detail.
class OfflineDiarizationError : public platform::Error {
public:
    enum class Case {
        modelNotLoaded,
        invalidConfiguration,
        invalidBatchSize,
        processingFailed,
        exportFailed,
        noSpeechDetected,
    };

    static OfflineDiarizationError modelNotLoaded(std::string detail);
    static OfflineDiarizationError invalidConfiguration(std::string detail);
    static OfflineDiarizationError invalidBatchSize(std::string detail);
    static OfflineDiarizationError processingFailed(std::string detail);
    static OfflineDiarizationError exportFailed(std::string detail);
    static OfflineDiarizationError noSpeechDetected();

    Case errorCase() const { return case_; }
    // The detail the case carries; empty for noSpeechDetected.
    const std::string& detail() const { return detail_; }

    // The message need not be compared, because the factories derive it from the case and the
    // detail.
    friend bool operator==(const OfflineDiarizationError& a, const OfflineDiarizationError& b) {
        return a.case_ == b.case_ && a.detail_ == b.detail_;
    }

private:
    // The base is initialised before the members, so the message is built from detail before it is
    // moved into detail_.
    OfflineDiarizationError(Case errorCase, const std::string& prefix, std::string detail)
        : Error(prefix + detail), case_(errorCase), detail_(std::move(detail)) {}

    Case case_;
    std::string detail_;
};

} // namespace sonqua
