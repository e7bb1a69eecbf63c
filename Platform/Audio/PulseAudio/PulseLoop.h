#pragma once

#include <chrono>
#include <functional>

#include <pulse/pulseaudio.h>

#include "Platform/Audio/AudioDeviceError.h"

namespace platform {

// The PulseAudio threaded main loop and its connection to the server, shared by the device queries and
// every recording stream. libpulse objects are used only under the loop's lock (Lock); callbacks run on
// the loop's thread with the lock held, so nothing else runs while they do.
class PulseLoop {
public:
    static constexpr std::chrono::milliseconds timeout{5000};

    // Starts the loop thread; connects nothing yet. Throws AudioDeviceError when it cannot.
    PulseLoop();
    // Disconnects and joins the loop thread. No stream of this loop may outlive it.
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // Holds the loop's lock. Taking it on the loop's own thread (inside a callback) would deadlock and
    // throws std::logic_error instead.
    class Lock {
    public:
        explicit Lock(PulseLoop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLoop& loop_;
    };

    // The following need the lock.

    // A ready connection: the current one, or a new one when there is none or the old one failed, after
    // which the connect hook runs. Throws AudioDeviceError.
    pa_context* context();
    // The connection as it is, without connecting; may be null or failed.
    pa_context* existingContext() const { return context_; }
    // Called with every new connection (to renew subscriptions); it may throw, which fails the call.
    void setConnectHook(std::function<void(pa_context*)> hook) { connectHook_ = std::move(hook); }
    // Waits, releasing the lock meanwhile, until `done` holds or `limit` passes; returns `done()`.
    bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit = timeout);
    // Waits for `operation` to complete (or be cancelled) and releases it; `done` is what its callback
    // sets. Throws when there is no operation, or it did not complete in time (then it is cancelled and
    // its callback is never called).
    void complete(pa_operation* operation, const std::function<bool()>& done);
    // The error for the connection's last failure, or `fallback` when it recorded none.
    AudioDeviceError lastError(int fallback = PA_ERR_UNKNOWN) const;
    static AudioDeviceError error(int code);

    // From callbacks: wakes every wait().
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }
    pa_mainloop_api* api() { return pa_threaded_mainloop_get_api(loop_); }

private:
    static void stateChanged(pa_context* context, void* userdata);
    void dropContext();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void(pa_context*)> connectHook_;
};

} // namespace platform
