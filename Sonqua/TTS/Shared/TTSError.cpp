/*
 * Builds the four errors: each factory composes a description from its one text, then passes case,
 * text and description to the private constructor, so payload and readable message agree.
 */
#include "Sonqua/TTS/Shared/TTSError.h"

namespace sonqua {

TTSError TTSError::downloadFailed(std::string message) {
    // Built before the return below, which moves the text away.
    std::string description = "Download failed: " + message;
    return {Case::downloadFailed, std::move(message), description};
}

TTSError TTSError::corruptedModel(std::string modelName) {
    std::string description = "Model " + modelName + " is corrupted";
    return {Case::corruptedModel, std::move(modelName), description};
}

TTSError TTSError::modelNotFound(std::string modelName) {
    std::string description = "Model " + modelName + " not found";
    return {Case::modelNotFound, std::move(modelName), description};
}

TTSError TTSError::processingFailed(std::string message) {
    std::string description = "Processing failed: " + message;
    return {Case::processingFailed, std::move(message), description};
}

} // namespace sonqua
