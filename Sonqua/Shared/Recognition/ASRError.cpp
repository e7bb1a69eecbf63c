/*
 * Builds the recognizer's errors, one factory per case. The constructor takes the case and the
 * finished description; factories with a payload then store it in the private members, so a caller
 * can read the detail apart from the full text.
 */
#include "Sonqua/Shared/Recognition/ASRError.h"

#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

ASRError ASRError::processingFailed(std::string message) {
    ASRError error(Case::processingFailed, "ASR processing failed: " + message);
    // Moved only after the description has been built from it; the other way round the description
    // would lose the detail.
    error.message_ = std::move(message);
    return error;
}

ASRError ASRError::unsupportedPlatform(std::string message) {
    // The caller's message is the whole description here, without a prefix.
    ASRError error(Case::unsupportedPlatform, message);
    error.message_ = std::move(message);
    return error;
}

ASRError ASRError::streamingConversionFailed(std::exception_ptr underlying) {
    ASRError error(Case::streamingConversionFailed,
                   "Streaming audio conversion failed: " + localizedDescription(underlying));
    // message_ stays empty in this case: the cause's text is in the description, and the exception
    // itself is kept for rethrowing.
    error.underlying_ = std::move(underlying);
    return error;
}

ASRError ASRError::fileAccessFailed(std::filesystem::path file, std::exception_ptr underlying) {
    ASRError error(Case::fileAccessFailed, "Failed to access audio file at " + file.string() + ": " +
                                               localizedDescription(underlying));
    error.underlying_ = std::move(underlying);
    error.file_ = std::move(file);
    return error;
}

ASRError ASRError::encoderInstantiationFailed(std::string message) {
    ASRError error(Case::encoderInstantiationFailed, "Encoder ANE program failed to instantiate: " + message);
    error.message_ = std::move(message);
    return error;
}

ASRError ASRError::notInitialized() {
    // The braces call the private constructor, which sets only case and description; message_
    // stays empty, underlying_ null and file_ absent.
    return {Case::notInitialized, "AsrManager not initialized. Call initialize() first."};
}

ASRError ASRError::invalidAudioData() {
    return {Case::invalidAudioData, "Invalid audio data provided. Must be at least 300ms of 16kHz audio."};
}

ASRError ASRError::modelLoadFailed() {
    return {Case::modelLoadFailed, "Failed to load Parakeet CoreML models."};
}

ASRError ASRError::modelCompilationFailed() {
    return {Case::modelCompilationFailed, "CoreML model compilation failed after recovery attempts."};
}

} // namespace sonqua
