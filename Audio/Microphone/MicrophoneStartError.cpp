/*
 * Gives each start error a fixed English sentence, chosen by its kind and passed to the platform
 * error base, while the kind stays stored for comparison.
 */
#include "Audio/Microphone/MicrophoneStartError.h"

namespace tamsel {

namespace {

const char* describe(MicrophoneStartError::Kind kind) {
    switch (kind) {
    case MicrophoneStartError::Kind::alreadyRunning:
        return "Microphone capture is already running.";
    case MicrophoneStartError::Kind::unavailableInput:
        return "Microphone input is unavailable.";
    case MicrophoneStartError::Kind::notRunning:
        return "Microphone capture has stopped.";
    }
    // Reached only by a value outside the enum.
    return "";
}

} // namespace

MicrophoneStartError::MicrophoneStartError(Kind kind) : platform::Error(describe(kind)), kind_(kind) {}

} // namespace tamsel
