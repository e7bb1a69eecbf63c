/*
 * Carries a dictation from the press to the end of its audio. beginListening() admits the press,
 * obtains a stream and starts a destination task and a capture task; the latter adds samples under
 * mutex_ until stopCapture() or a stream failure ends it. sharedTail_ steers the ending: it is
 * empty for an own session, whose stream ends with the session, and otherwise goes from Collecting
 * towards Finished to cut a joined stream at the release. Tasks are waited for with mutex_ free,
 * since the capture task needs it, and destinationGeneration_ makes tasks of an earlier dictation
 * drop their results.
 */
#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Model/Decibels.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

// ---- Beginning to listen --------------------------------------------------------------------

void DictationController::beginListening() {
    {
        // The phase stays idle while the microphone is opened and becomes holding only with a
        // stream in hand, so a refused or failed press has no phase to restore.
        Lock lock(mutex_);
        if (phase_ != Phase::idle) {
            return;
        }
        // A new press ends a pending undo offer, also when it is refused.
        undoable_.reset();
        std::optional<std::string> refusal;
        if (speechReadiness_.get<SpeechEngine::Readiness::Downloading>()) {
            logger_.info("press ignored: speech engine downloading");
            refusal = "Model downloading";
        } else if (speechReadiness_.get<SpeechEngine::Readiness::Warming>()) {
            logger_.info("press ignored: speech engine warming");
            refusal = "Preparing speech model";
        } else if (!speechReadiness_.get<SpeechEngine::Readiness::Ready>()) {
            logger_.info("press ignored: speech engine not ready; retrying");
            refusal = "Speech model didn't download. Trying again…";
            helpers_.run([speech = environment_.speech] {
                try {
                    speech->ensureReady();
                } catch (...) {
                    // The readiness stream tells how it went.
                }
            });
        }
        if (refusal) {
            publish(lock, DictationState::Failed{*refusal});
            scheduleReset(lock, 1s);
            return;
        }
    }

    // One of the two ends up filled: the stream on success, the message in a catch. Past the
    // failure check the microphone can therefore be dereferenced without a test.
    std::optional<MicrophoneStream> microphone;
    std::optional<std::string> failure;
    try {
        microphone = acquireMicrophone();
    } catch (const PermissionRequired& error) {
        if (error.permission() == Permission::microphone) {
            logger_.error("microphone denied");
            failure = "Allow Microphone in Settings";
        } else {
            logger_.error("microphone start failed: {}", pub(std::string(error.what())));
            failure = "Microphone unavailable";
        }
    } catch (...) {
        logger_.error("microphone start failed: {}", pub(describe(std::current_exception())));
        failure = "Microphone unavailable";
    }
    if (failure) {
        Lock lock(mutex_);
        publish(lock, DictationState::Failed{*failure});
        scheduleReset(lock, 3s);
        return;
    }

    const bool cleanup = cleanupEnabled();
    Hotkey* hotkey = nullptr;
    {
        // The pointer is fetched under the lock and used after it, so setListening() is not called
        // with mutex_ held.
        Lock lock(mutex_);
        hotkey = hotkey_.get();
    }
    // Escape cancels from now on.
    if (hotkey) {
        hotkey->setListening(true);
    }

    // Held to the end of the function, so neither new task can store a destination or add a sample
    // before the reset is complete.
    Lock lock(mutex_);
    microphoneSessionID_ = microphone->sessionID;
    if (!microphoneSessionID_) {
        logger_.info("dictation reading the meeting's microphone stream");
    }
    samples_.clear();
    captureInterrupted_ = false;
    // Cleared first, so that a tail left from an earlier dictation can't make an own session look
    // like a joined one.
    sharedTail_.reset();
    if (!microphoneSessionID_) {
        sharedTail_ = Collecting{};
    }
    lastPastedText_.reset();
    lastCleanup_.reset();
    lastCleanupMs_.reset();
    lastKeyUpToPasteMs_ = 0;
    lastKeyUpToLocalTextMs_ = 0;
    lastReadyToPasteMs_ = 0;
    lastLevel_ = -160;
    pressedAt_ = environment_.clock->now();
    phase_ = Phase::holding;
    publish(lock, DictationState::Listening{-160, false});

    capturedDestination_.reset();
    // If the old number is 4 and the new one 5, a task started under 4 fails the equality test in
    // readDestination(), receiveCapture() and captureFailed().
    const std::int64_t generation = ++destinationGeneration_;
    retire(lock, std::move(destinationTask_));
    destinationTask_ = platform::Task::start(
        [this, generation, cleanup](std::stop_token stop) { readDestination(generation, cleanup, stop); });
    if (cleanup) {
        helpers_.run([cloud = environment_.cloud, stop = shutdown_.get_token()] { cloud->warm(stop); });
    }
    auto stream = std::make_shared<AudioEventStream>(std::move(microphone->stream));
    retire(lock, std::move(captureTask_));
    captureTask_ = platform::Task::start(
        [this, stream, generation](std::stop_token stop) { consumeCapture(*stream, generation, stop); });
}

// Takes the way the microphone's state suggests and falls back to the other, since the state can
// change between the query and the call. The id in the result marks ownership: stopCapture() stops
// a session only when there is one.
DictationController::MicrophoneStream DictationController::acquireMicrophone() {
    DictationMicrophone& microphone = *environment_.microphone;
    const auto openOwn = [&microphone]() -> MicrophoneStream {
        try {
            Microphone::SessionStart session = microphone.startSession(false);
            return {std::move(session.events), session.id};
        } catch (const MicrophoneStartError& error) {
            // Someone else opened a session meanwhile: join it.
            if (error.kind() != MicrophoneStartError::Kind::alreadyRunning) {
                throw;
            }
            return {microphone.attach(), std::nullopt};
        }
    };
    if (microphone.state().kind == Microphone::State::Kind::idle) {
        return openOwn();
    }
    try {
        return {microphone.attach(), std::nullopt};
    } catch (const MicrophoneStartError& error) {
        // The running session ended meanwhile.
        if (error.kind() != MicrophoneStartError::Kind::notRunning) {
            // Errors other than the lost race go up to beginListening(), which turns them into a
            // message.
            throw;
        }
        return openOwn();
    }
}

void DictationController::readDestination(std::int64_t generation, bool cleanup, std::stop_token stop) {
    const Destination destination = DestinationReader::capture(environment_.destination);
    {
        Lock lock(mutex_);
        // A press made during the read has raised the generation, and its destination must not be
        // overwritten by this older one.
        if (destinationGeneration_ == generation) {
            capturedDestination_ = destination;
        }
    }
    if (destination.focus == Destination::Focus::noTextField || !cleanup || stop.stop_requested()) {
        return;
    }
    const platform::Clock::TimePoint start = environment_.clock->now();
    std::optional<std::string> text =
        DestinationReader::windowText(destination.domain, environment_.destination);
    windowTextCaptured(std::move(text), milliseconds(environment_.clock->now() - start), generation);
}

// ---- The capture stream ---------------------------------------------------------------------

void DictationController::consumeCapture(AudioEventStream& stream, std::int64_t generation,
                                         std::stop_token stop) {
    // A stop request or the end of the stream returns quietly; an exception goes to
    // captureFailed(). For an own session the end of the stream is the normal way out, and
    // stopCapture() waits for it.
    try {
        while (!stop.stop_requested()) {
            std::optional<AudioEvent> event = stream.next(stop);
            if (!event) {
                return;
            }
            receiveCapture(*event, generation);
        }
    } catch (...) {
        captureFailed(std::current_exception(), generation);
    }
}

void DictationController::receiveCapture(const AudioEvent& event, std::int64_t generation) {
    Lock lock(mutex_);
    // The working phase is let through, because audio from before the release can still arrive
    // after the key is up.
    if (generation != destinationGeneration_ || phase_ == Phase::idle) {
        return;
    }
    if (const AudioChunk* chunk = event.chunkIfAny()) {
        if (chunk->missingFrames > 0 || chunk->droppedSourceFrames > 0) {
            captureInterrupted_ = true;
        }
        if (!sharedTail_) {
            append(lock, chunk->samples, chunk->samples.size());
        } else if (auto* collecting = std::get_if<Collecting>(&*sharedTail_)) {
            // The newest chunk is remembered whole because the release may turn out to lie inside
            // it; stopCapture() then works out how much to take back.
            collecting->last = *chunk;
            append(lock, chunk->samples, chunk->samples.size());
        } else if (const auto* releasing = std::get_if<Releasing>(&*sharedTail_)) {
            std::int64_t keep = 0;
            try {
                keep = samplesBeforeRelease(*chunk, releasing->hostTime);
            } catch (...) {
                failCut(lock);
                return;
            }
            if (keep < 0) {
                // Audio between the previous chunk and this one is missing.
                captureInterrupted_ = true;
            }
            const auto size = static_cast<std::int64_t>(chunk->samples.size());
            // For a chunk of 1600 samples, keep 400 adds the first 400 and finishes, keep 2000
            // adds all 1600 and waits for the next chunk, and keep -1 adds none and finishes.
            append(lock, chunk->samples, static_cast<std::size_t>(std::clamp<std::int64_t>(keep, 0, size)));
            if (keep <= size) {
                // Finished matches none of the branches above, so a chunk that still arrives after
                // the cut is ignored.
                sharedTail_ = Finished{};
                if (captureTask_) {
                    captureTask_->cancel();
                }
            }
        }
        return;
    }
    if (std::holds_alternative<AudioEvent::Dropped>(event.value)) {
        captureInterrupted_ = true;
    } else if (std::holds_alternative<AudioEvent::RouteChanged>(event.value) ||
               std::holds_alternative<AudioEvent::Interrupted>(event.value)) {
        // Before the first samples nothing of the dictation was lost.
        if (!samples_.empty()) {
            captureInterrupted_ = true;
        }
    }
}

// Takes the first count samples, so a cut chunk adds only its front. The count must not exceed the
// vector's size, as the span is built without a check; the callers pass the full size or a clamped
// value.
void DictationController::append(const Lock& lock, const std::vector<float>& samples, std::size_t count) {
    const std::span<const float> part(samples.data(), count);
    samples_.insert(samples_.end(), part.begin(), part.end());
    lastLevel_ = decibels(part);
    // After the release the tail is collected without showing it.
    if (phase_ != Phase::working) {
        publish(lock, DictationState::Listening{lastLevel_, phase_ == Phase::handsFree});
    }
}

// Both positions are frames counted from the start of the capture run: a release at frame 5200 and
// a chunk beginning at 4800 give 400. A result above the chunk's size means the release is still
// ahead, a negative one that it came before the chunk.
std::int64_t DictationController::samplesBeforeRelease(const AudioChunk& chunk,
                                                       std::uint64_t releaseHostTime) const {
    // Without a run and an offset of at least 0 there is no position to compare. Both callers
    // catch this and end the tail with failCut().
    if (!chunk.captureRun || chunk.captureRun->frameOffset < 0) {
        throw CaptureStreamError::invalidClock();
    }
    const AudioChunk::CaptureRun& run = *chunk.captureRun;
    // A release before the run began becomes -1, which stays negative after subtracting an offset
    // of 0 or more.
    const std::int64_t releaseFrame =
        releaseHostTime < run.continuousHostTime
            ? -1
            : AudioChunk::framePosition(releaseHostTime, run.continuousHostTime, environment_.timebase);
    return releaseFrame - run.frameOffset;
}

// Ends the tail when a chunk can't be placed in time, keeping what was collected but marking it
// interrupted. The unnamed parameter shows that the caller must hold mutex_.
void DictationController::failCut(const Lock&) {
    captureInterrupted_ = true;
    sharedTail_ = Finished{};
    if (captureTask_) {
        captureTask_->cancel();
    }
}

void DictationController::captureFailed(const std::exception_ptr& error, std::int64_t generation) {
    platform::Clock::TimePoint keyUp;
    std::uint64_t release = 0;
    {
        Lock lock(mutex_);
        if (generation != destinationGeneration_ || phase_ == Phase::idle) {
            return;
        }
        logger_.error("capture failed: {}", pub(describe(error)));
        captureInterrupted_ = true;
        // Here a stop has already begun elsewhere and goes on to deal with the samples, so only
        // the mark is left for it.
        if (phase_ == Phase::working) {
            return;
        }
        // This runs on the capture task itself, which stopCapture must not wait for.
        retire(lock, std::move(captureTask_));
        // The moment of the failure stands in for the release, and what was collected so far is
        // still transcribed. Setting working before the lock ends keeps discard() from starting a
        // second stop.
        keyUp = environment_.clock->now();
        release = environment_.hostTime();
        phase_ = Phase::working;
    }
    // Called after the locked block, since stopCapture() takes mutex_ itself.
    stopCapture(release);
    transcribeCaptured(keyUp);
}

// ---- Stopping the capture -------------------------------------------------------------------

void DictationController::stopCapture(std::optional<std::uint64_t> releaseHostTime) {
    // Works in three stages: the cut is decided under the lock, the session and task are ended
    // without it, and the lock is taken again to clear up.
    Lock lock(mutex_);
    const std::int64_t generation = destinationGeneration_;
    if (sharedTail_) {
        if (const auto* collecting = std::get_if<Collecting>(&*sharedTail_)) {
            // A copy is needed: assigning Releasing to sharedTail_ below destroys the Collecting
            // that the pointer refers to.
            const std::optional<AudioChunk> last = collecting->last;
            if (!releaseHostTime) {
                if (captureTask_) {
                    captureTask_->cancel();
                }
            } else {
                sharedTail_ = Releasing{*releaseHostTime};
                if (last) {
                    try {
                        const std::int64_t keep = samplesBeforeRelease(*last, *releaseHostTime);
                        const auto size = static_cast<std::int64_t>(last->samples.size());
                        if (keep <= size) {
                            // The release is already covered: take back what came after it.
                            if (keep < 0) {
                                captureInterrupted_ = true;
                            }
                            // A last chunk of 1600 samples with keep 400 has 1200 past the
                            // release, so 8000 collected samples shrink to 6800. With keep below 0
                            // the whole chunk goes. The bound by samples_.size() keeps the
                            // subtraction from wrapping around.
                            const auto remove = static_cast<std::size_t>(std::min<std::int64_t>(
                                keep < 0 ? size : size - keep, static_cast<std::int64_t>(samples_.size())));
                            samples_.resize(samples_.size() - remove);
                            sharedTail_ = Finished{};
                            if (captureTask_) {
                                captureTask_->cancel();
                            }
                        }
                    } catch (...) {
                        failCut(lock);
                    }
                }
            }
        }
    }
    Hotkey* hotkey = hotkey_.get();
    // Taking the id out of the member means a later call finds none and can't stop the same
    // session twice.
    const std::optional<platform::UUID> session = std::exchange(microphoneSessionID_, std::nullopt);
    pressedAt_.reset();
    // The handle is copied and captureTask_ stays in place, so that receiveCapture() and the
    // watchdog can still cancel the task during the wait.
    const TaskHandle capture = captureTask_;
    const bool ownSession = !sharedTail_;
    const bool releasing = sharedTail_ && std::holds_alternative<Releasing>(*sharedTail_);
    lock.unlock();

    if (hotkey) {
        hotkey->setListening(false);
    }
    // Must come before the wait below: the task of an own session is not cancelled there, so it
    // needs its stream to end.
    if (session) {
        environment_.microphone->stop(*session);
    }
    if (capture) {
        if (ownSession) {
            // The stream ends after the session; everything delivered until then belongs to the dictation.
            capture->wait();
        } else if (releasing) {
            // Wait for the chunk that covers the release, one second at most.
            const TaskHandle watchdog = platform::Task::start([this, generation](std::stop_token stop) {
                if (!environment_.clock->sleepFor(1s, stop)) {
                    return;
                }
                Lock watchdogLock(mutex_);
                // Tested again under the lock, because the covering chunk may have arrived just as
                // the second ran out; then nothing may be marked or cancelled.
                if (!stop.stop_requested() && generation == destinationGeneration_ && sharedTail_ &&
                    std::holds_alternative<Releasing>(*sharedTail_)) {
                    captureInterrupted_ = true;
                    if (captureTask_) {
                        captureTask_->cancel();
                    }
                }
            });
            capture->wait();
            // Ended even when the chunk came in time, so that no watchdog holding a pointer to
            // this controller is left behind.
            watchdog->cancel();
            watchdog->wait();
        } else {
            // Reached with a finished tail, or with no release time given. The joined stream may
            // go on for its owner, so the task is cancelled instead of waiting for an end.
            capture->cancel();
            capture->wait();
        }
    }

    lock.lock();
    // The lock was given up in between. If the generation has moved on, the task and the tail are
    // no longer this call's to clear.
    if (destinationGeneration_ == generation) {
        if (sharedTail_ && std::holds_alternative<Releasing>(*sharedTail_)) {
            // The audio up to the release never arrived.
            captureInterrupted_ = true;
        }
        retire(lock, std::move(captureTask_));
        sharedTail_.reset();
    }
}

} // namespace tamsel
