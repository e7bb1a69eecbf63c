#include "Audio/SystemAudio/SystemCapture.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/OneShot.h"

namespace tamsel {

SystemCapture::Session SystemCapture::createTapSessionBeforeTimeout(std::stop_token stop) {
    const auto deadline = environment_.clock->now() + tapStartLimit;
    // The first outcome wins: the tap (or its error), or the waiter giving up. A tap that loses is torn
    // down by its maker.
    auto outcome = std::make_shared<platform::OneShot<Session>>();
    // Ends the wait for the limit early: the tap's outcome is in, or the caller gave up.
    std::stop_source wake;
    std::stop_callback cancelled(stop, [&wake] { wake.request_stop(); });

    // Making a tap makes blocking server calls; it runs on a thread of its own so that the limit can be
    // judged while it runs.
    const auto creating =
        platform::Task::start([devices = environment_.devices, outcome, wake](std::stop_token) mutable {
            try {
                auto session = SystemAudioSession::makeTap(devices);
                if (!outcome->deliver(session)) {
                    session->stopProducer();
                }
            } catch (...) {
                outcome->fail(std::current_exception());
            }
            wake.request_stop();
        });

    const bool limitReached = environment_.clock->sleepUntil(deadline, wake.get_token());
    outcome->fail(limitReached ? std::make_exception_ptr(CaptureError::tapStartTimedOut())
                               : std::make_exception_ptr(platform::CancellationError()));
    // Whatever the outcome, the attempt ends first: a late tap is gone by the time the caller hears.
    creating->wait();
    return *outcome->wait();
}

} // namespace tamsel
