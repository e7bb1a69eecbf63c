/*
 * Builds the generic error text from the case's number, so invalidChunkSkip reads as error 1.
 */
#include "Sonqua/Audio/AudioStreamError.h"

#include <string>

namespace sonqua {

AudioStreamError::AudioStreamError(Case errorCase)
    : Error("The operation couldn’t be completed. (Sonqua.AudioStreamError error " +
            std::to_string(static_cast<int>(errorCase)) + ".)"),
      case_(errorCase) {}

} // namespace sonqua
