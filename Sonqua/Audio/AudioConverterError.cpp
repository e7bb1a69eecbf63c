/*
 * Builds the errors AudioConverter throws, each factory pairing one case with its text. The
 * constructor is private, so new errors come from these factories and a case cannot carry
 * another's description. Two factories attach a detail after construction: the underlying
 * exception or the copy status.
 */
#include "Sonqua/Audio/AudioConverterError.h"

#include <string>

#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

AudioConverterError AudioConverterError::conversionFailed(std::exception_ptr underlying) {
    AudioConverterError error(Case::conversionFailed,
                              "Audio conversion failed: " + (underlying ? localizedDescription(underlying)
                                                                        : std::string("Unknown error")));
    // Moved only after the description has been built from it. A null pointer is stored as null,
    // with a text ending in "Unknown error".
    error.underlying_ = std::move(underlying);
    return error;
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(std::int32_t status) {
    AudioConverterError error(
        Case::sampleBufferCopyFailed,
        "Failed to copy samples from CMSampleBuffer (status: " + std::to_string(status) + ")");
    // Kept as a number as well, so callers need not parse it out of the text.
    error.status_ = status;
    return error;
}

AudioConverterError AudioConverterError::failedToCreateConverter() {
    return AudioConverterError(Case::failedToCreateConverter, "Failed to create audio converter");
}

AudioConverterError AudioConverterError::failedToCreateBuffer() {
    return AudioConverterError(Case::failedToCreateBuffer, "Failed to create conversion buffer");
}

AudioConverterError AudioConverterError::sampleBufferFormatMissing() {
    return AudioConverterError(Case::sampleBufferFormatMissing,
                               "Sample buffer is missing a valid audio format description.");
}

AudioConverterError AudioConverterError::failedToCreateSourceFormat() {
    return AudioConverterError(Case::failedToCreateSourceFormat,
                               "Failed to create a source audio format description for CMSampleBuffer.");
}

} // namespace sonqua
