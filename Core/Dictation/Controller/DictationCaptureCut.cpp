/*
 * Turns the events of a capture stream into the samples of the current dictation and decides where
 * those samples end. consume passes each event to receive, while stop ends the session and waits
 * for the stream; the two meet in the controller's sharedTail_, samples_ and captureInterrupted_,
 * all under its mutex. sharedTail_ is empty when the session is the dictation's own, and otherwise
 * moves from Collecting through Releasing to Finished. A stream error takes the same way out
 * through failed, which stops the capture and runs the delivery on the capture task itself.
 */
#include "Core/Dictation/Controller/DictationCaptureCut.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "Audio/Capture/CaptureStreamError.h"
#include "Core/Dictation/Controller/DictationDelivery.h"
#include "Core/Model/Decibels.h"
#include "Platform/Foundation/ErrorDescription.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

DictationCaptureCut::DictationCaptureCut(DictationController& controller) : controller_(controller) {}

void DictationCaptureCut::consume(AudioEventStream& stream, std::int64_t generation, std::stop_token stop) {
    try {
        while (!stop.stop_requested()) {
            std::optional<AudioEvent> event = stream.next(stop);
            if (!event) {
                return;
            }
            receive(*event, generation);
        }
    } catch (...) {
        failed(std::current_exception(), generation);
    }
}

// Events of another generation, or that come once the controller is idle, are dropped, so a late
// stream cannot add to the next dictation. The working phase still passes, because the audio up to
// the release arrives during it.
void DictationCaptureCut::receive(const AudioEvent& event, std::int64_t generation) {
    Lock lock(controller_.mutex_);
    if (generation != controller_.destinationGeneration_ ||
        controller_.phase_ == DictationController::Phase::idle) {
        return;
    }
    if (const AudioChunk* chunk = event.chunkIfAny()) {
        if (chunk->missingFrames > 0 || chunk->droppedSourceFrames > 0) {
            controller_.captureInterrupted_ = true;
        }
        // Without a shared tail each chunk is taken whole. Once the tail is Finished none of these
        // branches matches, so the samples of later chunks are left out.
        if (!controller_.sharedTail_) {
            append(lock, chunk->samples, chunk->samples.size());
        } else if (auto* collecting = std::get_if<Collecting>(&*controller_.sharedTail_)) {
            // The chunk goes into samples_ and is also kept here, since the release may turn out
            // to lie inside it; stop then needs its size and clock data to take the excess back.
            collecting->last = *chunk;
            append(lock, chunk->samples, chunk->samples.size());
        } else if (const auto* releasing = std::get_if<Releasing>(&*controller_.sharedTail_)) {
            std::int64_t keep = 0;
            try {
                keep = samplesBeforeRelease(*chunk, releasing->hostTime);
            } catch (...) {
                failCut(lock);
                return;
            }
            if (keep < 0) {
                // Audio between the previous chunk and this one is missing.
                controller_.captureInterrupted_ = true;
            }
            const auto size = static_cast<std::int64_t>(chunk->samples.size());
            // keep can lie outside the chunk on either side, hence the clamp. With 1600 samples, a
            // keep of 800 appends the first half and ends the tail, 4000 appends all and waits for
            // the next chunk, and -200 appends nothing and ends the tail.
            append(lock, chunk->samples, static_cast<std::size_t>(std::clamp<std::int64_t>(keep, 0, size)));
            // A keep equal to the size ends the tail too: the chunk reaches exactly to the release
            // and the next one could add nothing. Cancelling the task lets the waiting stop() go
            // on.
            if (keep <= size) {
                controller_.sharedTail_ = Finished{};
                if (controller_.captureTask_) {
                    controller_.captureTask_->cancel();
                }
            }
        }
        return;
    }
    // Dropped audio marks the dictation even before its first samples, unlike the two events
    // below.
    if (std::holds_alternative<AudioEvent::Dropped>(event.value)) {
        controller_.captureInterrupted_ = true;
    } else if (std::holds_alternative<AudioEvent::RouteChanged>(event.value) ||
               std::holds_alternative<AudioEvent::Interrupted>(event.value)) {
        // Before the first samples nothing of the dictation was lost.
        if (!controller_.samples_.empty()) {
            controller_.captureInterrupted_ = true;
        } else if (std::holds_alternative<AudioEvent::Interrupted>(event.value)) {
            controller_.interruptedBeforeSamples_ = true;
        }
    } else if (std::holds_alternative<AudioEvent::Resumed>(event.value)) {
        controller_.interruptedBeforeSamples_ = false;
    }
}

// The unnamed lock shows that the caller holds the mutex. count must not exceed samples.size(), as
// the span is built without a check. The level is that of the appended part, not of the whole
// chunk.
void DictationCaptureCut::append(const Lock&, const std::vector<float>& samples, std::size_t count) {
    const std::span<const float> part(samples.data(), count);
    controller_.samples_.insert(controller_.samples_.end(), part.begin(), part.end());
    controller_.lastLevel_ = decibels(part);
    // After the release the tail is collected without showing it.
    if (controller_.phase_ != DictationController::Phase::working) {
        controller_.publisher_.publish(DictationState::Listening{
            controller_.lastLevel_, controller_.phase_ == DictationController::Phase::handsFree});
    }
}

// Gives the release's position counted from the chunk's first sample, so it may be negative or
// larger than the chunk. A chunk that starts at frame 4800 of its run with a release at frame 5000
// gives 200.
std::int64_t DictationCaptureCut::samplesBeforeRelease(const AudioChunk& chunk,
                                                       std::uint64_t releaseHostTime) const {
    if (!chunk.captureRun || chunk.captureRun->frameOffset < 0) {
        throw CaptureStreamError::invalidClock();
    }
    const AudioChunk::CaptureRun& run = *chunk.captureRun;
    // Both times are unsigned, so a release before the start of the run is caught by comparison
    // first. Its -1 makes the result negative for any valid frameOffset, which callers read as a
    // release before this chunk.
    const std::int64_t releaseFrame = releaseHostTime < run.continuousHostTime
                                          ? -1
                                          : AudioChunk::framePosition(releaseHostTime, run.continuousHostTime,
                                                                      controller_.environment_.timebase);
    return releaseFrame - run.frameOffset;
}

// Ends the tail when the chunk's clock cannot place the release. Samples already appended stay,
// since nothing tells how many to take back, and the dictation is marked as interrupted.
void DictationCaptureCut::failCut(const Lock&) {
    controller_.captureInterrupted_ = true;
    controller_.sharedTail_ = Finished{};
    if (controller_.captureTask_) {
        controller_.captureTask_->cancel();
    }
}

// Handles a stream error in one of two ways. If a stop is already under way, that caller goes on
// to deliver, so this only decides whether audio was lost; otherwise the failure itself acts as
// the key's release and the delivery starts here.
void DictationCaptureCut::failed(const std::exception_ptr& error, std::int64_t generation) {
    platform::Clock::TimePoint keyUp;
    std::uint64_t release = 0;
    {
        Lock lock(controller_.mutex_);
        if (generation != controller_.destinationGeneration_ ||
            controller_.phase_ == DictationController::Phase::idle) {
            return;
        }
        controller_.logger_.error("capture failed: {}", pub(platform::errorDescription(error)));
        if (controller_.phase_ == DictationController::Phase::working) {
            // Stopped while the microphone was still starting: a stream that ends with an error only then,
            // before any audio and with no interruption reported, lost nothing of the dictation (a
            // graceful stop of a capture that never delivered finds no buffers to finish).
            if (!controller_.samples_.empty() || controller_.interruptedBeforeSamples_) {
                controller_.captureInterrupted_ = true;
            }
            return;
        }
        controller_.captureInterrupted_ = true;
        // This runs on the capture task itself, which stop() must not wait for.
        controller_.retire(lock, std::move(controller_.captureTask_));
        // The moment of the failure stands in for the key-up in both clocks. Setting the phase
        // under the same lock keeps finish() and discard() from ending this dictation a second
        // time.
        keyUp = controller_.environment_.clock->now();
        release = controller_.environment_.hostTime();
        controller_.phase_ = DictationController::Phase::working;
    }
    stop(release);
    DictationDelivery(controller_).run(keyUp);
}

void DictationCaptureCut::stop(std::optional<std::uint64_t> releaseHostTime) {
    Lock lock(controller_.mutex_);
    const std::int64_t generation = controller_.destinationGeneration_;
    if (controller_.sharedTail_) {
        if (const auto* collecting = std::get_if<Collecting>(&*controller_.sharedTail_)) {
            // A copy, because assigning Releasing to sharedTail_ below destroys the Collecting
            // that holds the chunk.
            const std::optional<AudioChunk> last = collecting->last;
            if (!releaseHostTime) {
                if (controller_.captureTask_) {
                    controller_.captureTask_->cancel();
                }
            } else {
                // Set before the cut is tried: if the last chunk ends before the release, the tail
                // stays in this state and receive cuts one of the following chunks.
                controller_.sharedTail_ = Releasing{*releaseHostTime};
                if (last) {
                    try {
                        const std::int64_t keep = samplesBeforeRelease(*last, *releaseHostTime);
                        const auto size = static_cast<std::int64_t>(last->samples.size());
                        if (keep <= size) {
                            // The release is already covered: take back what came after it.
                            if (keep < 0) {
                                controller_.captureInterrupted_ = true;
                            }
                            // With a last chunk of 1600 samples and a keep of 1000, the final 600
                            // are removed; a negative keep removes the whole chunk. The cap at the
                            // size of samples_ keeps the subtraction below from wrapping around.
                            const auto remove = static_cast<std::size_t>(std::min<std::int64_t>(
                                keep < 0 ? size : size - keep,
                                static_cast<std::int64_t>(controller_.samples_.size())));
                            controller_.samples_.resize(controller_.samples_.size() - remove);
                            controller_.sharedTail_ = Finished{};
                            if (controller_.captureTask_) {
                                controller_.captureTask_->cancel();
                            }
                        }
                    } catch (...) {
                        failCut(lock);
                    }
                }
            }
        }
    }
    Hotkey* hotkey = controller_.hotkey_.get();
    // Taking the id out under the lock means that one caller stops the session; a later one finds
    // nothing.
    const std::optional<platform::UUID> session =
        std::exchange(controller_.microphoneSessionID_, std::nullopt);
    controller_.pressedAt_.reset();
    // The handle is empty when failed() has retired the task that is running this very call, and
    // then there is nothing to wait for.
    const TaskHandle capture = controller_.captureTask_;
    const bool ownSession = !controller_.sharedTail_;
    const bool releasing =
        controller_.sharedTail_ && std::holds_alternative<Releasing>(*controller_.sharedTail_);
    // receive needs this mutex to append the last chunks, so waiting for the capture task while
    // holding it would deadlock. What is needed after this point was copied above.
    lock.unlock();

    if (hotkey) {
        hotkey->setListening(false);
    }
    // Must come before the wait below: a session of the dictation's own ends its stream only once
    // it has been stopped.
    if (session) {
        controller_.environment_.microphone->stop(*session);
    }
    if (capture) {
        if (ownSession) {
            // The stream ends after the session; everything delivered until then belongs to the dictation.
            capture->wait();
        } else if (releasing) {
            // Wait for the chunk that covers the release, one second at most.
            const TaskHandle watchdog = platform::Task::start([&controller = controller_,
                                                               generation](std::stop_token stop) {
                if (!controller.environment_.clock->sleepFor(1s, stop)) {
                    return;
                }
                // The state is checked again under the lock, since the covering chunk may have
                // arrived while the watchdog woke up.
                Lock watchdogLock(controller.mutex_);
                if (!stop.stop_requested() && generation == controller.destinationGeneration_ &&
                    controller.sharedTail_ && std::holds_alternative<Releasing>(*controller.sharedTail_)) {
                    controller.captureInterrupted_ = true;
                    if (controller.captureTask_) {
                        controller.captureTask_->cancel();
                    }
                }
            });
            capture->wait();
            // The watchdog refers to the controller, so it is joined here and does not outlive
            // this call.
            watchdog->cancel();
            watchdog->wait();
        } else {
            // Reached when the tail is Finished or there was no release time; no more audio is
            // wanted, so the task is cancelled instead of being left to run out.
            capture->cancel();
            capture->wait();
        }
    }

    lock.lock();
    // The mutex was free during the wait. If the generation has moved on, the tail and the task
    // belong to another dictation and stay untouched.
    if (controller_.destinationGeneration_ == generation) {
        if (controller_.sharedTail_ && std::holds_alternative<Releasing>(*controller_.sharedTail_)) {
            // The audio up to the release never arrived.
            controller_.captureInterrupted_ = true;
        }
        controller_.retire(lock, std::move(controller_.captureTask_));
        controller_.sharedTail_.reset();
    }
}

} // namespace tamsel
