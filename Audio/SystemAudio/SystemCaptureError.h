#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why system capture could not start or went on no longer.Nobody shows these to people, so the texts only
// name the case.
class SystemCaptureError : public platform::Error {
public:
    enum class Kind {
        coreAudio,
        alreadyRunning,
        invalidTapFormat,
        missingDisplay,
        tapStartTimedOut,
        callbacksStopped
    };

    static SystemCaptureError coreAudio(std::string stage, std::int32_t status);
    static SystemCaptureError alreadyRunning() { return SystemCaptureError(Kind::alreadyRunning); }
    static SystemCaptureError invalidTapFormat() { return SystemCaptureError(Kind::invalidTapFormat); }
    static SystemCaptureError missingDisplay() { return SystemCaptureError(Kind::missingDisplay); }
    static SystemCaptureError tapStartTimedOut() { return SystemCaptureError(Kind::tapStartTimedOut); }
    static SystemCaptureError callbacksStopped() { return SystemCaptureError(Kind::callbacksStopped); }

    Kind kind() const { return kind_; }
    // The failing step and the server's status; only for coreAudio.
    const std::string& stage() const { return stage_; }
    std::int32_t status() const { return status_; }

    bool operator==(const SystemCaptureError& other) const {
        return kind_ == other.kind_ && stage_ == other.stage_ && status_ == other.status_;
    }

private:
    explicit SystemCaptureError(Kind kind, std::string stage = {}, std::int32_t status = 0);

    Kind kind_;
    std::string stage_;
    std::int32_t status_ = 0;
};

} // namespace tamsel
