#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The English G2P model's error.
class G2PModelError : public platform::Error {
public:
    enum class Case { vocabLoadFailed, modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };

    // "Failed to load G2P g2p_vocab.json: " + message.
    static G2PModelError vocabLoadFailed(std::string message);
    // "Failed to load G2P CoreML model: " + message.
    static G2PModelError modelLoadFailed(std::string message);
    static G2PModelError encoderPredictionFailed();
    static G2PModelError decoderPredictionFailed();

    Case errorCase() const { return case_; }
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    G2PModelError(Case errorCase, std::string message, const std::string& description)
        : Error(description), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
