/*
 * Builds each Sortformer error from its case, a fixed text and, where the case carries one, a
 * message. The private constructor joins text and message into the description for the base class
 * and keeps the message separately, which lets equality compare case and message without parsing
 * text.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"

namespace sonqua {

// With the message "no file" the description reads "Failed to load Sortformer model: no file",
// while message() returns just "no file".
SortformerError SortformerError::modelLoadFailedError(std::string message) {
    return {modelLoadFailed, "Failed to load Sortformer model: ", std::move(message)};
}

SortformerError SortformerError::preprocessorFailedError(std::string message) {
    return {preprocessorFailed, "Preprocessor failed: ", std::move(message)};
}

SortformerError SortformerError::inferenceFailedError(std::string message) {
    return {inferenceFailed, "Inference failed: ", std::move(message)};
}

SortformerError SortformerError::invalidStateError(std::string message) {
    return {invalidState, "Invalid state: ", std::move(message)};
}

SortformerError SortformerError::configurationErrorError(std::string message) {
    return {configurationError, "Configuration error: ", std::move(message)};
}

SortformerError SortformerError::insufficientChunkLengthError(std::string message) {
    return {insufficientChunkLength, "Insufficient chunk length: ", std::move(message)};
}

SortformerError SortformerError::insufficientPredsLengthError(std::string message) {
    return {insufficientPredsLength, "Insufficient preds length: ", std::move(message)};
}

// The full text goes in as the prefix with an empty message, so two such errors compare equal.
SortformerError SortformerError::notInitializedError() {
    return {notInitialized, "Sortformer diarizer not initialized. Call initialize() first.", {}};
}

SortformerError SortformerError::invalidAudioDataError() {
    return {invalidAudioData, "Invalid audio data provided.", {}};
}

} // namespace sonqua
