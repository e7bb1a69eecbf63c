/*
 * Passes the description to the base error and keeps the number.
 */
#include "Platform/Audio/AudioDeviceError.h"

namespace platform {

AudioDeviceError::AudioDeviceError(int code, const std::string& description)
    : Error(description), code_(code) {}

} // namespace platform
