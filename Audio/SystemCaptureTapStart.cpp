#include "Audio/SystemCapture.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/OneShot.h"

namespace tamsel {
namespace {

// Decides once whether a new tap goes to the waiter or, made too late, is torn down by its maker.
struct TapResultGate {
    enum class State { waiting, timedOut, delivered };

    // Claims the tap for the waiter unless the waiter gave up; true when it did.
    bool deliver() {
        std::lock_guard lock(mutex);
        if (state != State::waiting)
            return false;
        state = State::delivered;
        return true;
    }
    // Gives up waiting unless the tap was delivered; true when it was.
    bool timeOut() {
        std::lock_guard lock(mutex);
        if (state == State::waiting)
            state = State::timedOut;
        return state == State::delivered;
    }

    std::mutex mutex;
    State state = State::waiting;
};

} // namespace

SystemCapture::Session SystemCapture::createTapSessionBeforeTimeout(std::stop_token stop) {
    const auto deadline = environment_.clock->now() + tapStartLimit;
    auto gate = std::make_shared<TapResultGate>();
    auto result = std::make_shared<platform::OneShot<Session>>();
    // Ends the wait for the limit early: the tap's outcome is in, or the caller gave up.
    std::stop_source wake;
    std::stop_callback cancelled(stop, [&wake] { wake.request_stop(); });

    // Making a tap makes blocking server calls; it runs on a thread of its own so that the limit can be
    // judged while it runs.
    const auto creating =
        internal::Task::start([devices = environment_.devices, gate, result, wake](std::stop_token) mutable {
            Session session;
            std::exception_ptr error;
            try {
                session = SystemAudioSession::makeTap(devices);
            } catch (...) {
                error = std::current_exception();
            }
            if (!gate->deliver()) {
                if (session)
                    session->stopProducer();
                return;
            }
            if (session)
                result->deliver(std::move(session));
            else
                result->fail(error);
            wake.request_stop();
        });

    const bool limitReached = environment_.clock->sleepUntil(deadline, wake.get_token());
    const bool delivered = gate->timeOut();
    // Whatever the outcome, the attempt ends first: a late tap is gone by the time the caller hears.
    creating->wait();
    if (delivered)
        return *result->wait();
    if (limitReached)
        throw CaptureError::tapStartTimedOut();
    throw platform::CancellationError();
}

} // namespace tamsel
