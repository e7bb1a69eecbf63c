/*
 * Builds the errors of system capture, composing the message once from kind, stage and status and
 * keeping all three for comparison.
 */
#include "Audio/SystemAudio/SystemCaptureError.h"

#include <fmt/format.h>

namespace tamsel {
namespace {

std::string describe(SystemCaptureError::Kind kind, const std::string& stage, std::int32_t status) {
    switch (kind) {
    case SystemCaptureError::Kind::coreAudio:
        // A stage of "start" with status -5 reads "coreAudio(start, -5)".
        return fmt::format("coreAudio({}, {})", stage, status);
    case SystemCaptureError::Kind::alreadyRunning:
        return "alreadyRunning";
    case SystemCaptureError::Kind::invalidTapFormat:
        return "invalidTapFormat";
    case SystemCaptureError::Kind::missingDisplay:
        return "missingDisplay";
    case SystemCaptureError::Kind::tapStartTimedOut:
        return "tapStartTimedOut";
    case SystemCaptureError::Kind::callbacksStopped:
        return "callbacksStopped";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

} // namespace

// The base is initialised before the members, so describe() reads the stage before it is moved
// into stage_.
SystemCaptureError::SystemCaptureError(Kind kind, std::string stage, std::int32_t status)
    : platform::Error(describe(kind, stage, status)), kind_(kind), stage_(std::move(stage)), status_(status) {
}

SystemCaptureError SystemCaptureError::coreAudio(std::string stage, std::int32_t status) {
    return SystemCaptureError(Kind::coreAudio, std::move(stage), status);
}

} // namespace tamsel
