/*
 * Builds the error from its kind, which also selects the fixed message handed to the base class.
 */
#include "Audio/Capture/CaptureStreamError.h"

namespace tamsel {
namespace {

const char* descriptionOf(CaptureStreamError::Kind kind) {
    switch (kind) {
    case CaptureStreamError::Kind::bufferOverflow:
        return "Audio capture buffer overflowed; some audio could not be delivered.";
    case CaptureStreamError::Kind::metadataOverflow:
        return "Audio capture discontinuity metadata overflowed.";
    case CaptureStreamError::Kind::invalidClock:
        return "Audio capture timing exceeded its supported range.";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled new kind.
    return "";
}

} // namespace

CaptureStreamError::CaptureStreamError(Kind kind) : platform::Error(descriptionOf(kind)), kind_(kind) {}

} // namespace tamsel
