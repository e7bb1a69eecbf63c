/*
 * Builds each error from its case, a fixed message prefix and the caller's detail. The braced
 * returns rely on the private constructor not being explicit.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"

namespace sonqua {

// The detail "x" gives the message "Model not loaded: x", while detail() returns just "x".
OfflineDiarizationError OfflineDiarizationError::modelNotLoaded(std::string detail) {
    return {Case::modelNotLoaded, "Model not loaded: ", std::move(detail)};
}

OfflineDiarizationError OfflineDiarizationError::invalidConfiguration(std::string detail) {
    return {Case::invalidConfiguration, "Invalid configuration: ", std::move(detail)};
}

OfflineDiarizationError OfflineDiarizationError::invalidBatchSize(std::string detail) {
    return {Case::invalidBatchSize, "Invalid batch size: ", std::move(detail)};
}

OfflineDiarizationError OfflineDiarizationError::processingFailed(std::string detail) {
    return {Case::processingFailed, "Processing failed: ", std::move(detail)};
}

OfflineDiarizationError OfflineDiarizationError::exportFailed(std::string detail) {
    return {Case::exportFailed, "Failed to export data: ", std::move(detail)};
}

// Has no detail, so the prefix is the whole message and carries no trailing colon.
OfflineDiarizationError OfflineDiarizationError::noSpeechDetected() {
    return {Case::noSpeechDetected, "No speech detected in audio", {}};
}

} // namespace sonqua
