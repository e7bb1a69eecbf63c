#pragma once

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why a capture event stream could not go on: the capture drain's error kinds, also raised by the
// timing arithmetic of audio chunks and by consumers that cannot place a chunk.
class CaptureStreamError : public platform::Error {
public:
    enum class Kind { bufferOverflow, metadataOverflow, invalidClock };

    explicit CaptureStreamError(Kind kind);

    static CaptureStreamError bufferOverflow() { return CaptureStreamError(Kind::bufferOverflow); }
    static CaptureStreamError metadataOverflow() { return CaptureStreamError(Kind::metadataOverflow); }
    static CaptureStreamError invalidClock() { return CaptureStreamError(Kind::invalidClock); }

    Kind kind() const { return kind_; }
    bool operator==(const CaptureStreamError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace tamsel
