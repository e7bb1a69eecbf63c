/*
 * Gives each error two texts: the bare message for message() and the prefixed one for the base
 * class.
 */
#include "Sonqua/Audio/AudioSourceError.h"

#include <fmt/format.h>

#include "Platform/Text/CaseMapping.h"

namespace sonqua {

// The base is initialised first, so the prefixed text is built before `message` is moved from.
AudioSourceError::AudioSourceError(std::string message)
    : Error("Processing failed: " + message), message_(std::move(message)) {}

AudioSourceError AudioSourceError::processingFailed(std::string message) {
    return AudioSourceError(std::move(message));
}

AudioSourceError AudioSourceError::failedToAllocateBuffer(const std::string& label,
                                                          std::uint64_t requestedFrames) {
    return AudioSourceError(fmt::format("Failed to allocate {} buffer ({} frames)",
                                        platform::lowercased(label), requestedFrames));
}

} // namespace sonqua
