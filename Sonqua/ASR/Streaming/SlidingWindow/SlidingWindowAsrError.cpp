/*
 * Builds errors through the private constructor, which takes the case and the finished
 * description, and then fills in the one extra field some cases carry: the source, the underlying
 * error or the message. A field that the case does not set keeps its default, so source() reads
 * microphone on an error that has nothing to do with a stream conflict; look at errorCase() first.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"

#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    SlidingWindowAsrError error(Case::streamAlreadyExists, "A stream already exists for source: " +
                                                               std::string(audioSourceName(source)));
    error.source_ = source;
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr underlying) {
    SlidingWindowAsrError error(Case::audioBufferProcessingFailed,
                                "Audio buffer processing failed: " + localizedDescription(underlying));
    // Moved after the description was built from it; in the other order localizedDescription()
    // would read a moved-from pointer.
    error.underlying_ = std::move(underlying);
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr underlying) {
    SlidingWindowAsrError error(Case::audioConversionFailed,
                                "Audio conversion failed: " + localizedDescription(underlying));
    error.underlying_ = std::move(underlying);
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr underlying) {
    SlidingWindowAsrError error(Case::modelProcessingFailed,
                                "Model processing failed: " + localizedDescription(underlying));
    error.underlying_ = std::move(underlying);
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(std::string message) {
    SlidingWindowAsrError error(Case::invalidConfiguration, "Invalid configuration: " + message);
    // message() gives the bare text, while the description carries the prefix in front of it.
    error.message_ = std::move(message);
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() {
    return {Case::modelsNotLoaded, "ASR models have not been loaded"};
}

SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() {
    return {Case::bufferOverflow, "Audio buffer overflow occurred"};
}

} // namespace sonqua
