/*
 * Turns a precision choice into an encoder file; int8 support is tested first, so for a set
 * without it the choice has no effect.
 */
#include "Sonqua/ASR/Models/ParakeetLanguageModelDescription.h"

namespace sonqua {

ParakeetLanguageModelDescription::Encoder
ParakeetLanguageModelDescription::chosenEncoder(bool useInt8Encoder) const {
    if (!supportsInt8Encoder) {
        return {encoderFile, "default"};
    }
    if (useInt8Encoder) {
        return {encoderFile, "int8"};
    }
    return {fp32EncoderFile.value_or(encoderFile), "fp32"};
}

} // namespace sonqua
