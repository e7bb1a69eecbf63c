#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A sample source that could not be made; the message says which step failed.
class AudioSourceError : public platform::Error {
public:
    // "Processing failed: " followed by the message.
    static AudioSourceError processingFailed(std::string message);
    // processingFailed with "Failed to allocate <label in lower case> buffer (<frames> frames)".
    static AudioSourceError failedToAllocateBuffer(const std::string& label, std::uint64_t requestedFrames);

    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    explicit AudioSourceError(std::string message);

    std::string message_;
};

} // namespace sonqua
