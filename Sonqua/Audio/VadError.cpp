/*
 * Builds the detector's three errors, each pairing a case with its message.
 */
#include "Sonqua/Audio/VadError.h"

namespace sonqua {

VadError VadError::modelProcessingFailed(std::string detail) {
    // Composed before the return statement, because detail is moved from there.
    const std::string description = "Model processing failed: " + detail;
    return VadError(Case::modelProcessingFailed, description, std::move(detail));
}

VadError VadError::notInitialized() {
    return VadError(Case::notInitialized, "VAD system not initialized");
}

VadError VadError::modelLoadingFailed() {
    return VadError(Case::modelLoadingFailed, "Failed to load VAD model");
}

} // namespace sonqua
