/*
 * Gives each PocketTTS failure a readable sentence and keeps the caller's bare message beside it.
 * Each factory composes the sentence and passes both to the private constructor.
 */
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"

#include <utility>

namespace sonqua {

PocketTTSError::PocketTTSError(Case errorCase, std::string message, const std::string& description)
    : Error(description), case_(errorCase), message_(std::move(message)) {}

PocketTTSError PocketTTSError::downloadFailedError(std::string message) {
    // Composed as a separate step before the return, because braced arguments are evaluated left
    // to right and the message would already be moved from when the description was built.
    const std::string description = "Download failed: " + message;
    return {downloadFailed, std::move(message), description};
}

PocketTTSError PocketTTSError::corruptedModelError(std::string message) {
    const std::string description = "Model " + message + " is corrupted";
    return {corruptedModel, std::move(message), description};
}

PocketTTSError PocketTTSError::modelNotFoundError(std::string message) {
    const std::string description = "Model " + message + " not found";
    return {modelNotFound, std::move(message), description};
}

PocketTTSError PocketTTSError::processingFailedError(std::string message) {
    const std::string description = "Processing failed: " + message;
    return {processingFailed, std::move(message), description};
}

} // namespace sonqua
