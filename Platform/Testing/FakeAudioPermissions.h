#pragma once

#include <functional>
#include <mutex>

#include "Platform/Audio/Permissions.h"

namespace platform {

// Capture permissions in any state a test sets. A microphone request asks the request handler (by
// default it answers with microphoneAnswer) and records the answer as the new authorization, as the
// system does; a screen-capture request answers with screenCaptureAnswer and, when granted, grants
// access from then on. Requests are counted.
class FakeAudioPermissions final : public Permissions {
public:
    CaptureAuthorization microphoneAuthorization() const override;
    bool requestMicrophoneAccess() override;
    bool screenCaptureAccess() const override;
    bool requestScreenCaptureAccess() override;

    void setMicrophoneAuthorization(CaptureAuthorization authorization);
    void setMicrophoneAnswer(bool granted);
    // Replaces the answer with a handler, called without the fake's lock held (it may block, so a test
    // can hold a request open).
    void setMicrophoneRequestHandler(std::function<bool()> handler);
    void setScreenCaptureAccess(bool granted);
    void setScreenCaptureAnswer(bool granted);

    int microphoneRequests() const;
    int screenCaptureRequests() const;

private:
    mutable std::mutex mutex_;
    CaptureAuthorization microphone_ = CaptureAuthorization::authorized;
    bool microphoneAnswer_ = true;
    std::function<bool()> microphoneHandler_;
    bool screenCapture_ = true;
    bool screenCaptureAnswer_ = true;
    int microphoneRequests_ = 0;
    int screenCaptureRequests_ = 0;
};

} // namespace platform
