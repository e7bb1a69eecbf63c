/*
 * Builds the engine's fixed-text error through its private constructor.
 */
#include "Core/Speech/SpeechEngineError.h"

namespace tamsel {

SpeechEngineError SpeechEngineError::notReady() {
    return SpeechEngineError("The speech model is not ready.");
}

} // namespace tamsel
