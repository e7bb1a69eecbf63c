/*
 * Turns a press into a running dictation in two locked stretches with the microphone opened
 * between them: admission checks the phase and the speech engine, and the reset afterwards happens
 * in one go under the lock. Two tasks start from there, one reading the destination and one
 * consuming audio, and both carry the generation number drawn at the reset. A destination result
 * is stored only while the controller's generation still equals that number, so a late answer
 * can't land in a newer dictation.
 */
#include "Core/Dictation/Controller/DictationListenStart.h"

#include <chrono>
#include <memory>
#include <utility>

#include "Audio/Capture/PermissionRequired.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationCaptureCut.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Text/Utf16.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

DictationListenStart::DictationListenStart(DictationController& controller) : controller_(controller) {}

void DictationListenStart::run() {
    {
        // The lock must end with this block, because openMicrophone() takes the same mutex itself
        // to publish a failure.
        Lock lock(controller_.mutex_);
        if (!admitted(lock)) {
            return;
        }
    }
    std::optional<DictationMicrophoneStream> microphone = openMicrophone();
    if (!microphone) {
        return;
    }

    const bool cleanup = controller_.cleanupEnabled();
    Hotkey* hotkey = nullptr;
    {
        // Just the pointer is read under the lock; setListening() is called with the mutex
        // released, and a controller without a hotkey skips it.
        Lock lock(controller_.mutex_);
        hotkey = controller_.hotkey_.get();
    }
    // Escape cancels from now on.
    if (hotkey) {
        hotkey->setListening(true);
    }

    Lock lock(controller_.mutex_);
    listen(lock, std::move(*microphone), cleanup);
}

bool DictationListenStart::admitted(const Lock& lock) {
    // A press in another phase ends here, before the undo record is touched.
    if (controller_.phase_ != DictationController::Phase::idle) {
        return false;
    }
    // A new press ends a pending undo offer, also when it is refused.
    controller_.undoable_.reset();
    const SpeechReadiness& readiness = controller_.speechReadiness_;
    const platform::Logger& logger = controller_.logger_;
    std::optional<std::string> refusal;
    if (readiness.get<SpeechReadiness::Downloading>()) {
        logger.info("press ignored: speech engine downloading");
        refusal = "Model downloading";
    } else if (readiness.get<SpeechReadiness::Warming>()) {
        logger.info("press ignored: speech engine warming");
        refusal = "Preparing speech model";
    } else if (!readiness.get<SpeechReadiness::Ready>()) {
        logger.info("press ignored: speech engine not ready; retrying");
        refusal = "Speech model didn't download. Trying again…";
        // The retry runs on a helper with its own copy of the speech handle, so the press gets its
        // refusal without waiting for ensureReady() under the mutex.
        controller_.helpers_.run([speech = controller_.environment_.speech] {
            try {
                speech->ensureReady();
            } catch (...) {
                // The readiness stream tells how it went.
            }
        });
    }
    // The phase was not changed, so a refusal has nothing to roll back beyond the message, and the
    // next press is judged afresh.
    if (refusal) {
        controller_.publisher_.publish(DictationState::Failed{*refusal});
        controller_.scheduleReset(lock, 1s);
        return false;
    }
    return true;
}

std::optional<DictationMicrophoneStream> DictationListenStart::openMicrophone() {
    const platform::Logger& logger = controller_.logger_;
    // The try block either returns or throws and each catch sets a message, so failure can be
    // dereferenced at the end.
    std::optional<std::string> failure;
    try {
        return DictationMicrophoneStream::acquire(*controller_.environment_.microphone);
    } catch (const PermissionRequired& error) {
        if (error.permission() == Permission::microphone) {
            logger.error("microphone denied");
            failure = "Allow Microphone in Settings";
        } else {
            logger.error("microphone start failed: {}", pub(std::string(error.what())));
            failure = "Microphone unavailable";
        }
    } catch (...) {
        logger.error("microphone start failed: {}",
                     pub(platform::errorDescription(std::current_exception())));
        failure = "Microphone unavailable";
    }
    Lock lock(controller_.mutex_);
    controller_.publisher_.publish(DictationState::Failed{*failure});
    controller_.scheduleReset(lock, 3s);
    return std::nullopt;
}

void DictationListenStart::listen(const Lock& lock, DictationMicrophoneStream microphone, bool cleanup) {
    DictationController& controller = controller_;
    controller.microphoneSessionID_ = microphone.sessionID;
    if (!controller.microphoneSessionID_) {
        controller.logger_.info("dictation reading the meeting's microphone stream");
    }
    controller.samples_.clear();
    controller.captureInterrupted_ = false;
    controller.interruptedBeforeSamples_ = false;
    controller.sharedTail_.reset();
    // Without a session id the stream belongs to someone else and does not end with this
    // dictation. Collecting{} marks that case; for an own session sharedTail_ stays empty.
    if (!controller.microphoneSessionID_) {
        controller.sharedTail_ = DictationController::Collecting{};
    }
    controller.forgetLastDelivery(lock);
    controller.lastLevel_ = -160;
    controller.pressedAt_ = controller.environment_.clock->now();
    controller.phase_ = DictationController::Phase::holding;
    controller.publisher_.publish(DictationState::Listening{-160, false});

    controller.capturedDestination_.reset();
    // Raised before either task starts and copied into both. If the count stood at 7, this
    // dictation is 8, and a reader still holding 7 has its result dropped.
    const std::int64_t generation = ++controller.destinationGeneration_;
    controller.retire(lock, std::move(controller.destinationTask_));
    controller.destinationTask_ =
        platform::Task::start([&controller, generation, cleanup](std::stop_token stop) {
            DictationListenStart(controller).readDestination(generation, cleanup, stop);
        });
    if (cleanup) {
        // The warm-up follows the controller's shutdown token, so cancelling this dictation's
        // tasks does not stop it.
        controller.helpers_.run([cloud = controller.environment_.cloud,
                                 stop = controller.shutdown_.get_token()] { cloud->warm(stop); });
    }
    // The task's closure shares ownership, which keeps the stream alive after this function
    // returns.
    auto stream = std::make_shared<AudioEventStream>(std::move(microphone.stream));
    controller.retire(lock, std::move(controller.captureTask_));
    controller.captureTask_ = platform::Task::start([&controller, stream, generation](std::stop_token stop) {
        DictationCaptureCut(controller).consume(*stream, generation, stop);
    });
}

// The destination is stored before the window's text is asked for, so a dictation that ends
// quickly can already use it while the second read is still running.
void DictationListenStart::readDestination(std::int64_t generation, bool cleanup, std::stop_token stop) {
    const DictationController::Environment& environment = controller_.environment_;
    const platform::Clock::TimePoint readStart = environment.clock->now();
    const Destination destination = DestinationReader::capture(environment.destination);
    const std::int64_t readMs = controller_.milliseconds(environment.clock->now() - readStart);
    {
        Lock lock(controller_.mutex_);
        if (controller_.destinationGeneration_ == generation) {
            controller_.capturedDestination_ = destination;
            controller_.logger_.info("destination read in {} ms", pub(readMs));
        }
    }
    // Without a text field, without a cleanup or after a cancel, the destination stands as it is,
    // with no window text.
    if (destination.focus == Destination::Focus::noTextField || !cleanup || stop.stop_requested()) {
        return;
    }
    const platform::Clock::TimePoint start = environment.clock->now();
    std::optional<std::string> text =
        DestinationReader::windowText(destination.domain, environment.destination);
    windowTextCaptured(std::move(text), controller_.milliseconds(environment.clock->now() - start),
                       generation);
}

void DictationListenStart::windowTextCaptured(std::optional<std::string> text, std::int64_t ms,
                                              std::int64_t generation) {
    Lock lock(controller_.mutex_);
    // Both tests are needed: another generation means another dictation, and an empty
    // capturedDestination_ means it was never stored or already taken, as discard() does, so there
    // is nothing to attach the text to.
    if (generation != controller_.destinationGeneration_ || !controller_.capturedDestination_) {
        return;
    }
    // Counted before the move below gives the text away. The unit is UTF-16, so "a" followed by an
    // emoji outside the basic plane logs 3, and absent text logs 0.
    const std::size_t units = text ? platform::utf16Length(*text) : 0;
    controller_.capturedDestination_->windowText = std::move(text);
    controller_.logger_.notice("window text {} chars in {} ms", pub(units), pub(ms));
}

} // namespace tamsel
