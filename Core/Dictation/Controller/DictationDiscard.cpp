#include <chrono>
#include <utility>

#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/SecureEventInput.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

// More than 10 s of audio at 16 kHz is worth an undo.
constexpr std::size_t undoableSampleCount = 160000;

} // namespace

bool DictationController::discard(bool offerUndo) {
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding && phase_ != Phase::handsFree) {
            return false;
        }
        phase_ = Phase::working;
        // A tap keeps nothing, not even a destination that arrives while the capture stops.
        if (!offerUndo) {
            ++destinationGeneration_;
        }
    }
    // With an undo on offer the audio up to this moment is still collected.
    stopCapture(offerUndo ? std::optional(environment_.hostTime()) : std::nullopt);

    Lock lock(mutex_);
    if (offerUndo) {
        ++destinationGeneration_;
    }
    if (destinationTask_) {
        destinationTask_->cancel();
    }
    retire(lock, std::move(destinationTask_));
    std::optional<Destination> destination = std::exchange(capturedDestination_, std::nullopt);
    std::optional<std::size_t> kept;
    if (offerUndo && samples_.size() > undoableSampleCount) {
        undoable_ = Undoable{samples_, std::move(destination), captureInterrupted_};
        kept = samples_.size();
    }
    samples_.clear();
    phase_ = Phase::idle;
    if (kept) {
        logger_.notice("cancelled {} samples; undo offered", pub(*kept));
        publish(lock, DictationState::Cancelled{});
        scheduleReset(lock, 5s);
    } else {
        publish(lock, DictationState::Idle{});
    }
    return true;
}

void DictationController::undoCancel() {
    platform::Clock::TimePoint keyUp;
    {
        Lock lock(mutex_);
        if (phase_ != Phase::idle || !currentState_.get<DictationState::Cancelled>() || !undoable_) {
            return;
        }
        Undoable record = std::move(*undoable_);
        undoable_.reset();
        if (resetTask_) {
            resetTask_->cancel();
            retire(lock, std::move(resetTask_));
        }
        logger_.info("undo");
        phase_ = Phase::working;
        samples_ = std::move(record.samples);
        capturedDestination_ = std::move(record.destination);
        captureInterrupted_ = record.interrupted;
        lastPastedText_.reset();
        lastCleanup_.reset();
        lastCleanupMs_.reset();
        lastKeyUpToPasteMs_ = 0;
        lastKeyUpToLocalTextMs_ = 0;
        lastReadyToPasteMs_ = 0;
        keyUp = environment_.clock->now();
    }
    // The delivery needs the main queue, which the caller (the indicator) may be serving.
    helpers_.run([this, keyUp] { transcribeCaptured(keyUp); });
}

std::optional<std::string> DictationController::secureInputFailure() {
    if (!environment_.secureInput->isEnabled()) {
        return std::nullopt;
    }
    const std::optional<Shortcut> toggle =
        Shortcuts::shortcut(Shortcuts::Slot::toggle, *environment_.defaults);
    const std::optional<Shortcut> hold = Shortcuts::shortcut(Shortcuts::Slot::hold, *environment_.defaults);
    if (!toggle || !hold || !hold->isModifierKey()) {
        return std::nullopt;
    }
    const platform::ModifierKey* key = platform::modifierKey(hold->keyCode());
    // Only then can the toggle chord, its other key swallowed by secure input, arrive as a tap of the
    // hold key.
    if (!key || (toggle->modifiers() & key->flag) != key->flag) {
        return std::nullopt;
    }
    return SecureInput::message(environment_.secureInputHolder(), toggle->text(), hold->text());
}

} // namespace tamsel
