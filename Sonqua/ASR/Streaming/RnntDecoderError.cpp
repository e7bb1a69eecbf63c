/*
 * Builds the error for an absent model output.
 */
#include "Sonqua/ASR/Streaming/RnntDecoderError.h"

namespace sonqua {

// The message is built before the name is moved from.
RnntDecoderError::RnntDecoderError(std::string name)
    : Error("RNNT decoder missing expected output: " + name), outputName_(std::move(name)) {}

RnntDecoderError RnntDecoderError::missingOutput(std::string name) {
    return RnntDecoderError(std::move(name));
}

} // namespace sonqua
