/*
 * Answers permission queries and requests from values a test sets, with every access to them under
 * mutex_. A microphone request overwrites the stored authorization with its outcome, while a
 * screen-capture request can only turn access on. The request counters go up before the outcome is
 * known.
 */
#include "Platform/Testing/FakeAudioPermissions.h"

namespace platform {

CaptureAuthorization FakeAudioPermissions::microphoneAuthorization() const {
    std::lock_guard lock(mutex_);
    return microphone_;
}

bool FakeAudioPermissions::requestMicrophoneAccess() {
    std::function<bool()> handler;
    bool granted = false;
    {
        std::lock_guard lock(mutex_);
        ++microphoneRequests_;
        // Handler and answer are copied under the lock so the handler can run without it. The
        // request is already counted, so a test can see it while the handler blocks.
        handler = microphoneHandler_;
        granted = microphoneAnswer_;
    }
    if (handler) {
        // The handler's result replaces the preset answer. If it throws, the stored authorization
        // stays as it was.
        granted = handler();
    }
    std::lock_guard lock(mutex_);
    microphone_ = granted ? CaptureAuthorization::authorized : CaptureAuthorization::denied;
    return granted;
}

bool FakeAudioPermissions::screenCaptureAccess() const {
    std::lock_guard lock(mutex_);
    return screenCapture_;
}

bool FakeAudioPermissions::requestScreenCaptureAccess() {
    std::lock_guard lock(mutex_);
    ++screenCaptureRequests_;
    // A refusal leaves existing access alone: with access true and the answer false, this returns
    // false but screenCaptureAccess() still reports true.
    if (screenCaptureAnswer_) {
        screenCapture_ = true;
    }
    return screenCaptureAnswer_;
}

void FakeAudioPermissions::setMicrophoneAuthorization(CaptureAuthorization authorization) {
    std::lock_guard lock(mutex_);
    microphone_ = authorization;
}

void FakeAudioPermissions::setMicrophoneAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    microphoneAnswer_ = granted;
}

void FakeAudioPermissions::setMicrophoneRequestHandler(std::function<bool()> handler) {
    std::lock_guard lock(mutex_);
    // An empty function removes the handler, and requests go back to the preset answer.
    microphoneHandler_ = std::move(handler);
}

void FakeAudioPermissions::setScreenCaptureAccess(bool granted) {
    std::lock_guard lock(mutex_);
    screenCapture_ = granted;
}

void FakeAudioPermissions::setScreenCaptureAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    screenCaptureAnswer_ = granted;
}

int FakeAudioPermissions::microphoneRequests() const {
    std::lock_guard lock(mutex_);
    return microphoneRequests_;
}

int FakeAudioPermissions::screenCaptureRequests() const {
    std::lock_guard lock(mutex_);
    return screenCaptureRequests_;
}

} // namespace platform
