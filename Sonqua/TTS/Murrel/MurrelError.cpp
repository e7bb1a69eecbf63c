/*
 * Builds the engine's errors: each factory pairs its case with a finished sentence, so throwing
 * code passes only the payload and the wording stays in one place.
 */
#include "Sonqua/TTS/Murrel/MurrelError.h"

namespace sonqua {

MurrelError MurrelError::downloadFailed(std::string message) {
    return {Case::downloadFailed, "Murrel model download failed: " + message};
}

MurrelError MurrelError::modelFileNotFound(std::string fileName) {
    return {Case::modelFileNotFound, "Murrel model file not found: " + fileName};
}

MurrelError MurrelError::corruptedModel(std::string fileName, std::string underlying) {
    return {Case::corruptedModel, "Murrel model " + fileName + " failed to load: " + underlying};
}

MurrelError MurrelError::phonemizationFailed(std::string message) {
    return {Case::phonemizationFailed, "Murrel phonemization failed: " + message};
}

MurrelError MurrelError::inputProcessingFailed(std::string message) {
    return {Case::inputProcessingFailed, "Murrel input processing failed: " + message};
}

// Both numbers go into the text: 2100 frames against a maximum of 2048 reads "Predicted duration
// 2100 frames exceeds the largest bucket (2048); shorten the input chunk." The comparison itself
// is the caller's job; nothing is checked here.
MurrelError MurrelError::durationOverflow(std::int64_t frames, std::int64_t maxFrames) {
    return {Case::durationOverflow, "Predicted duration " + std::to_string(frames) +
                                        " frames exceeds the largest bucket (" + std::to_string(maxFrames) +
                                        "); shorten the input chunk."};
}

MurrelError MurrelError::predictionFailed(std::string message) {
    return {Case::predictionFailed, "Murrel CoreML prediction failed: " + message};
}

MurrelError MurrelError::notInitialized() {
    return {Case::notInitialized, "Murrel backend is not initialized; call initialize() first."};
}

} // namespace sonqua
