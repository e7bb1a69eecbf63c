#include "Platform/Audio/PulseAudio/PulseLoop.h"

#include <fmt/format.h>

#include <stdexcept>

namespace platform {
namespace {

struct Timer {
    PulseLoop* loop = nullptr;
    bool fired = false;
};

void timerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto* timer = static_cast<Timer*>(userdata);
    timer->fired = true;
    timer->loop->signal();
}

} // namespace

PulseLoop::PulseLoop() : loop_(pa_threaded_mainloop_new()) {
    // Without its loop (no file descriptors or threads left) the device layer fails as any of its
    // requests does.
    if (!loop_) {
        throw AudioDeviceError(PA_ERR_INTERNAL, "Cannot create the sound server's event loop.");
    }
    pa_threaded_mainloop_set_name(loop_, "pulse-audio");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        throw AudioDeviceError(PA_ERR_INTERNAL, "Cannot start the sound server's event loop.");
    }
}

PulseLoop::~PulseLoop() {
    pa_threaded_mainloop_lock(loop_);
    dropContext();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

PulseLoop::Lock::Lock(PulseLoop& loop) : loop_(loop) {
    if (pa_threaded_mainloop_in_thread(loop_.loop_)) {
        throw std::logic_error("the sound server's thread cannot call back into the device layer");
    }
    pa_threaded_mainloop_lock(loop_.loop_);
}

PulseLoop::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop_.loop_);
}

AudioDeviceError PulseLoop::error(int code) {
    return AudioDeviceError(code, fmt::format("Sound server request failed: {}.", pa_strerror(code)));
}

AudioDeviceError PulseLoop::lastError(int fallback) const {
    const int code = context_ ? pa_context_errno(context_) : 0;
    return error(code != 0 ? code : fallback);
}

void PulseLoop::stateChanged(pa_context*, void* userdata) {
    static_cast<PulseLoop*>(userdata)->signal();
}

void PulseLoop::dropContext() {
    if (!context_) {
        return;
    }
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

pa_context* PulseLoop::context() {
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
        return context_;
    }
    dropContext();

    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tamsel Voice");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.tamselvoice.app");
    context_ = pa_context_new_with_proplist(api(), "Tamsel Voice", properties);
    pa_proplist_free(properties);
    if (!context_) {
        throw error(PA_ERR_INTERNAL);
    }
    pa_context_set_state_callback(context_, stateChanged, this);
    // The app never starts a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const AudioDeviceError failure = lastError(PA_ERR_CONNECTIONREFUSED);
        dropContext();
        throw failure;
    }
    const auto settled = [&] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    if (!wait(settled) || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        const AudioDeviceError failure =
            settled() ? lastError(PA_ERR_CONNECTIONREFUSED) : error(PA_ERR_TIMEOUT);
        dropContext();
        throw failure;
    }
    if (connectHook_) {
        try {
            connectHook_(context_);
        } catch (...) {
            dropContext();
            throw;
        }
    }
    return context_;
}

bool PulseLoop::wait(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) {
        return true;
    }
    Timer timer{this};
    timeval deadline{};
    pa_gettimeofday(&deadline);
    pa_timeval_add(&deadline, static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC);
    pa_mainloop_api* loopApi = api();
    pa_time_event* event = loopApi->time_new(loopApi, &deadline, timerFired, &timer);
    while (!done() && !timer.fired) {
        pa_threaded_mainloop_wait(loop_);
    }
    loopApi->time_free(event);
    return done();
}

void PulseLoop::complete(pa_operation* operation, const std::function<bool()>& done) {
    if (!operation) {
        throw lastError();
    }
    // A connection that fails cancels its operations without calling them back; its state change
    // wakes the wait.
    const bool finished =
        wait([&] { return done() || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool cancelled = !done();
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_operation_cancel(operation);
    }
    pa_operation_unref(operation);
    if (!finished) {
        throw error(PA_ERR_TIMEOUT);
    }
    if (cancelled) {
        throw lastError(PA_ERR_CONNECTIONTERMINATED);
    }
}

} // namespace platform
