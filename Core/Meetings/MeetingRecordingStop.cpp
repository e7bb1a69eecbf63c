/*
 * Ends whatever the recorder is doing, with one stop doing the work and concurrent ones sharing
 * its result through the teardown one-shot. A start under way is cancelled and waited for first,
 * then the state decides between joining, finishing and storing a kept end. The mutex is released
 * around the waits on a teardown, the finishing and the storing.
 */
#include "Core/Meetings/MeetingRecordingStop.h"

#include "Core/Meetings/MeetingRecordingFinish.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Store/DiskFull.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Foundation/Error.h"

#include <exception>
#include <memory>
#include <mutex>

namespace tamsel {

MeetingRecordingStop::MeetingRecordingStop(MeetingRecorderState& state) : state_(state) {}

void MeetingRecordingStop::run() {
    std::unique_lock lock(state_.mutex);
    if (state_.starting) {
        state_.cancelStart = true;
        const std::uint64_t ended = state_.startsEnded;
        // Waits for the count to move, not for starting to clear: if it goes from 4 to 5 and
        // another start begins at once, this wait still ends.
        state_.startEnded.wait(lock, [&] { return state_.startsEnded != ended; });
    }
    if (const auto finishing = state_.teardown) {
        lock.unlock();
        std::exception_ptr failure;
        try {
            finishing->wait();
        } catch (...) {
            failure = std::current_exception();
        }
        // A teardown whose end the store refused kept it: this Stop stores it, as one after it would.
        lock.lock();
        // A kept end takes precedence over the joined failure: the outcome of storing it is what
        // this caller gets.
        const bool unstored = state_.hasUnstoredCloses();
        lock.unlock();
        if (unstored) {
            closeUnstored();
            return;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return;
    }
    if (!state_.recording) {
        // A recording that ended while its end could not be stored is closed now.
        if (state_.hasUnstoredCloses()) {
            lock.unlock();
            closeUnstored();
        }
        return;
    }
    state_.recording->stopping = true;
    if (state_.attach) {
        state_.attach->cancel.request_stop();
    }
    const auto finishing = std::make_shared<platform::OneShot<bool>>();
    // Set under the same lock as the checks above, so a later stop joins this one instead of
    // finishing the recording twice.
    state_.teardown = finishing;
    lock.unlock();

    std::exception_ptr failure;
    try {
        MeetingRecordingFinish(state_).run();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // Cleared before the result is given out; stops already waiting hold their own pointer to it.
    state_.teardown.reset();
    lock.unlock();
    if (failure) {
        // Waiting stops must get the failure too, or they would wait forever.
        finishing->fail(failure);
        std::rethrow_exception(failure);
    }
    finishing->deliver(true);
}

void MeetingRecordingStop::request() {
    // Captures the state and not this object, which may be gone when the helper runs.
    state_.helpers.run([&state = state_] {
        try {
            MeetingRecordingStop(state).run();
        } catch (...) {
            // The stop has stored and published what it could; nobody waits for this one.
        }
    });
}

void MeetingRecordingStop::closeUnstored() {
    try {
        state_.storeUnstoredClose();
    } catch (...) {
        // Only a full disk is reworded; other errors pass unchanged.
        if (isDiskFull(std::current_exception())) {
            throw platform::Error(RecordingFailureText::endNotStored);
        }
        throw;
    }
}

} // namespace tamsel
