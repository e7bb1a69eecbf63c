#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

// A request to the sound server failed: it could not be reached, refused the request, or did not answer
// in time. `code` is the server's error number (positive), kept for callers that report it.
class AudioDeviceError : public Error {
public:
    AudioDeviceError(int code, const std::string& description);

    int code() const { return code_; }

private:
    int code_;
};

} // namespace platform
