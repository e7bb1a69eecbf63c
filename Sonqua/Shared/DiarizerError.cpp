/*
 * Builds each diarizer error through a named factory that pairs a case with its description; the
 * constructor is private, so outside code can't mismatch them. Only a processing failure carries a
 * text of its own.
 */
#include "Sonqua/Shared/DiarizerError.h"

namespace sonqua {

DiarizerError DiarizerError::processingFailed(std::string message) {
    // The braces matter: a braced list is evaluated left to right, so the description is built
    // from the message before it is moved out. Parentheses would not guarantee that order.
    return {Case::processingFailed, "Processing failed: " + message, std::move(message)};
}

DiarizerError DiarizerError::notInitialized() {
    return {Case::notInitialized, "Diarization system not initialized. Call initialize() first."};
}

DiarizerError DiarizerError::modelDownloadFailed() {
    return {Case::modelDownloadFailed, "Failed to download required models."};
}

DiarizerError DiarizerError::modelCompilationFailed() {
    return {Case::modelCompilationFailed, "Failed to compile CoreML models."};
}

DiarizerError DiarizerError::embeddingExtractionFailed() {
    return {Case::embeddingExtractionFailed, "Failed to extract speaker embedding from audio."};
}

DiarizerError DiarizerError::invalidAudioData() {
    return {Case::invalidAudioData, "Invalid audio data provided."};
}

DiarizerError DiarizerError::memoryAllocationFailed() {
    return {Case::memoryAllocationFailed, "Failed to allocate ANE-aligned memory."};
}

DiarizerError DiarizerError::invalidArrayBounds() {
    return {Case::invalidArrayBounds, "Array bounds exceeded for zero-copy view."};
}

} // namespace sonqua
