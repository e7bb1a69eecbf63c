#pragma once

namespace platform {

// The process-wide offline switch. Every HTTP session reads it before it sends anything, so with the
// switch on no request leaves the process, whoever asks.
class NetworkAccess {
public:
    NetworkAccess() = delete;

    // Off at start; may be switched from any thread at any time and takes effect at the next request.
    static bool isOffline();
    static void setOffline(bool offline);
};

} // namespace platform
