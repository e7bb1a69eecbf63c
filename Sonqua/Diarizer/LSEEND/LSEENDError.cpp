/*
 * Builds errors whose base text shows just the number of the case, while the specific message is
 * kept apart for message().
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"

namespace sonqua {

// The number is the position in Case, so reordering the enum changes the text: notInitialized
// gives 3.
LSEENDError::LSEENDError(Case errorCase, std::string message)
    : Error("The operation couldn’t be completed. (Sonqua.LSEENDError error " +
            std::to_string(static_cast<int>(errorCase)) + ".)"),
      case_(errorCase), message_(std::move(message)) {}

LSEENDError LSEENDError::initializationFailedError(std::string message) {
    return {initializationFailed, std::move(message)};
}

LSEENDError LSEENDError::inferenceFailedError(std::string message) {
    return {inferenceFailed, std::move(message)};
}

LSEENDError LSEENDError::invalidInputSizeError(std::string message) {
    return {invalidInputSize, std::move(message)};
}

LSEENDError LSEENDError::notInitializedError() {
    return {notInitialized, {}};
}

} // namespace sonqua
