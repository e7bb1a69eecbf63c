/*
 * Builds model-set errors that carry a full description for display and the bare detail for code.
 */
#include "Sonqua/Shared/Recognition/AsrModelsError.h"

namespace sonqua {

AsrModelsError AsrModelsError::modelNotFound(std::string name, std::filesystem::path location) {
    AsrModelsError error(Case::modelNotFound, "ASR model '" + name + "' not found at: " + location.string(),
                         name);
    // Moved last, since the description above reads the path; name is copied into both description
    // and detail.
    error.location_ = std::move(location);
    return error;
}

AsrModelsError AsrModelsError::downloadFailed(std::string message) {
    // The message is passed twice, once inside the description and once alone for detail().
    return AsrModelsError(Case::downloadFailed, "Failed to download ASR models: " + message, message);
}

AsrModelsError AsrModelsError::loadingFailed(std::string message) {
    return AsrModelsError(Case::loadingFailed, "Failed to load ASR models: " + message, message);
}

// The advice follows the message in the description only; detail() returns the message without it.
AsrModelsError AsrModelsError::modelCompilationFailed(std::string message) {
    return AsrModelsError(Case::modelCompilationFailed,
                          "Failed to compile ASR models: " + message +
                              ". Try deleting the models and re-downloading.",
                          message);
}

} // namespace sonqua
