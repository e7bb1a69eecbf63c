/*
 * Carries a case for callers to branch on, a raw detail text, and a full description held by the
 * base class.
 */
#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The multilingual G2P model's error.
class MultilingualG2PError : public platform::Error {
public:
    enum class Case { modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };

    // "Failed to load multilingual G2P CoreML model: " + message.
    static MultilingualG2PError modelLoadFailed(std::string message);
    static MultilingualG2PError encoderPredictionFailed();
    static MultilingualG2PError decoderPredictionFailed();

    Case errorCase() const { return case_; }
    // Empty for the two prediction failures, which have only their fixed description.
    const std::string& message() const { return message_; }
    // The same text that `what()` gives, as a copy.
    std::string errorDescription() const { return what(); }

private:
    MultilingualG2PError(Case errorCase, std::string message, const std::string& description)
        : Error(description), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
