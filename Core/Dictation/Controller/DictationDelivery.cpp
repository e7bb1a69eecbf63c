/*
 * Turns the samples of a released dictation into text and hands it on, using the controller's own
 * fields as a friend. run() goes through the steps one after another on the calling thread: take
 * the samples, transcribe, apply the local rules, clean up, deliver. The steps share state through
 * the controller and take its mutex briefly to move values in or out, letting go of it before
 * transcription, cloud, paste and store calls. Each return path ends the work through becomeIdle()
 * or finishWork(), since the controller accepts a new dictation by its phase.
 */
#include "Core/Dictation/Controller/DictationDelivery.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Core/Dictation/Controller/DictationPaste.h"
#include "Core/Dictation/Destination/CaptureLevel.h"
#include "Core/Dictation/Destination/DestinationRules.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/Fillers.h"
#include "Platform/Accessibility/AccessibilitySwitchedOn.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/WhitespaceRuns.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

// Shown for a recording below the level limit and also when no words are left to deliver.
constexpr const char* nothingHeard = "Didn't hear anything. Check your microphone.";
constexpr const char* restartTheBrowser = "Restart this browser so dictation can read it";

// As long as the failures' texts stay, and longer for a sentence that needs it: a quarter second a word.
platform::Clock::Duration readingTime(const std::string& text) {
    // Twelve words come to exactly 3 s, so shorter texts stay for 3 s, and a text of 20 words
    // stays for 5 s.
    return std::max<platform::Clock::Duration>(3s, 250ms * platform::nonWhitespaceRunCount(text));
}

std::int64_t dictationDurationMs(std::size_t sampleCount) {
    // Samples come at 16,000 a second, so 24,000 of them give 1500 ms. The cast drops any fraction
    // of a millisecond.
    return static_cast<std::int64_t>(static_cast<double>(sampleCount) / 16000.0 * 1000.0);
}

} // namespace

// Keeps a reference only, so the controller must outlive this object.
DictationDelivery::DictationDelivery(DictationController& controller) : controller_(controller) {}

void DictationDelivery::run(platform::Clock::TimePoint keyUp, bool toggled) {
    // When take() returns nothing it has already published the failure and set the phase to idle,
    // so there is nothing left to end here.
    std::optional<Captured> captured = take(toggled);
    if (!captured) {
        return;
    }
    const DictationController::Environment& environment = controller_.environment_;
    std::string rawText;
    // Transcription runs without the lock. This is possible because take() moved the samples out
    // of the controller.
    try {
        rawText = platform::trimmingWhitespace(
            environment.speech->transcribe(captured->samples, SpeechPriority::interactive).text);
    } catch (...) {
        failed(std::current_exception(), captured->interrupted);
        return;
    }
    const std::int64_t durationMs = dictationDurationMs(captured->samples.size());

    // An interrupted dictation is saved, not delivered.
    if (captured->interrupted) {
        // Leaves before the vocabulary, cleanup and paste steps: the record keeps the transcript
        // as recognized, and the figures about the last delivery are not touched.
        saveInterrupted(rawText, durationMs);
        return;
    }

    std::vector<VocabularyEntry> entries;
    try {
        entries = environment.store->vocabulary();
    } catch (...) {
        // Counts as no vocabulary.
    }
    std::string text = localText(rawText, entries);
    // The moment the on-device text is ready. It closes the key-up-to-local-text time and opens
    // the ready-to-paste time measured in deliver().
    const platform::Clock::TimePoint localReady = environment.clock->now();
    {
        // The inner block releases the mutex before cleanUp(), which locks it again; a std::mutex
        // must not be locked twice by one thread.
        Lock lock(controller_.mutex_);
        controller_.lastKeyUpToLocalTextMs_ = controller_.milliseconds(localReady - keyUp);
    }
    Cleaned cleaned = cleanUp(std::move(text), entries, localReady);
    deliver(rawText, durationMs, std::move(cleaned), keyUp, localReady);
}

std::optional<DictationDelivery::Captured> DictationDelivery::take(bool toggled) {
    Lock lock(controller_.mutex_);
    controller_.publisher_.publish(DictationState::Transcribing{WorkStage::speech});
    // The exchange leaves the controller's buffer empty, so these samples belong to this delivery
    // alone.
    Captured captured{std::exchange(controller_.samples_, {}), controller_.captureInterrupted_};
    controller_.logger_.info("transcribing {} samples", pub(captured.samples.size()));
    // Interruption is checked before length and level, so whatever was caught before the
    // microphone stopped is transcribed, even if it is short or quiet.
    if (captured.interrupted) {
        if (captured.samples.empty()) {
            abandon(lock, "Microphone stopped. Try dictating again.");
            return std::nullopt;
        }
        // Without a message only the destination is let go. The phase stays `working` until
        // saveInterrupted() or failed() ends the dictation.
        abandon(lock, nullptr);
        return captured;
    }
    // Two presses of the toggle in quick succession hold too little to hear, however good the microphone.
    if (toggled && captured.samples.size() < tapSampleCount) {
        controller_.logger_.notice("discarded: too short samples={}", pub(captured.samples.size()));
        abandon(lock, tooShort);
        return std::nullopt;
    }
    const float peak = CaptureLevel::peakWindowDB(captured.samples);
    // A peak of exactly -50 dB passes. The logged value is cut toward zero, so a recording
    // discarded at -50.4 appears as -50.
    if (peak < -50.0) {
        controller_.logger_.notice("discarded: too quiet peakDb={}", pub(static_cast<std::int64_t>(peak)));
        abandon(lock, nothingHeard);
        return std::nullopt;
    }
    return captured;
}

void DictationDelivery::abandon(const Lock& lock, const char* message) {
    // Moving the generation on under the lock marks the reader as belonging to an earlier
    // dictation, so an answer that arrives after the cancel is dropped instead of filling
    // capturedDestination_ again.
    ++controller_.destinationGeneration_;
    if (controller_.destinationTask_) {
        controller_.destinationTask_->cancel();
    }
    // The handle is kept rather than dropped, because the controller's end waits for retired
    // tasks.
    controller_.retire(lock, std::move(controller_.destinationTask_));
    controller_.capturedDestination_.reset();
    if (message) {
        controller_.publisher_.publish(DictationState::Failed{message});
        // Idle before the reset is due, however late this thread runs on: a reset finds work that went
        // idle at or after its due time still under way, and would leave the failure shown.
        controller_.becomeIdle(lock);
        controller_.scheduleReset(lock, 3s);
    }
}

// Ends in the Failed state even when the words were stored, since nothing was pasted. The message
// is shown only after the insert, because its outcome decides which sentence is true.
void DictationDelivery::saveInterrupted(const std::string& rawText, std::int64_t durationMs) {
    if (rawText.empty()) {
        end("Microphone stopped. No words recovered. Try dictating again.");
        return;
    }
    Dictation record;
    record.id = platform::UUID::random();
    record.createdAt = platform::Date::now();
    record.rawText = rawText;
    record.durationMs = durationMs;
    record.interrupted = true;
    record.cleanup = CleanupOutcome::notAttempted;
    std::string message = "Microphone stopped. Words saved in Dictations.";
    try {
        controller_.environment_.store->insert(record);
    } catch (...) {
        controller_.logger_.error("interrupted dictation insert failed: {}",
                                  pub(platform::errorDescription(std::current_exception())));
        message = "Microphone stopped. Couldn't save the words. Try dictating again.";
    }
    end(message);
}

std::string DictationDelivery::localText(const std::string& rawText,
                                         const std::vector<VocabularyEntry>& entries) const {
    // Fillers go first, so the vocabulary is matched against the text without them. The spell
    // checker is dereferenced only when there are entries, so it must be set whenever the store
    // can return some.
    std::string text = Fillers::strip(rawText);
    if (!entries.empty()) {
        text = Vocabulary::apply(text, entries, *controller_.environment_.spellChecker);
    }
    return text;
}

DictationDelivery::Cleaned DictationDelivery::cleanUp(std::string text,
                                                      const std::vector<VocabularyEntry>& entries,
                                                      platform::Clock::TimePoint localReady) {
    if (!controller_.cleanupEnabled()) {
        // No duration means that cleanup was switched off. It is stored as absent and logged as
        // -1.
        return Cleaned{DictationCloudCleanup::Result{std::move(text)}, std::nullopt};
    }
    const DictationController::Environment& environment = controller_.environment_;
    DictationCloudCleanup::Destination about;
    platform::Clock::TimePoint cleanupStart;
    {
        Lock lock(controller_.mutex_);
        controller_.publisher_.publish(DictationState::Transcribing{WorkStage::enhancing});
        cleanupStart = environment.clock->now();
        // The destination is copied, not taken, because takeDestination() still needs it. If the
        // reader has not answered yet, cleanup goes ahead with empty details rather than wait for
        // it.
        if (const std::optional<Destination>& destination = controller_.capturedDestination_) {
            about = {destination->bundleID, destination->domain, destination->windowText};
        }
    }
    // Called without the lock, since it may wait for the network. The shutdown token lets the
    // controller's end break off that wait.
    DictationCloudCleanup::Result result = DictationCloudCleanup::run(
        *environment.cloud, std::move(text), about, entries, localReady, controller_.shutdown_.get_token());
    return Cleaned{std::move(result), controller_.milliseconds(environment.clock->now() - cleanupStart)};
}

std::optional<Destination> DictationDelivery::takeDestination() {
    const DictationController::Environment& environment = controller_.environment_;
    std::optional<Destination> destination;
    DictationController::TaskHandle reader;
    {
        Lock lock(controller_.mutex_);
        destination = std::exchange(controller_.capturedDestination_, std::nullopt);
        if (!destination) {
            // The handle is copied before the next step moves it into the retired tasks; otherwise
            // there would be nothing left to wait for.
            reader = controller_.destinationTask_;
        }
        controller_.retire(lock, std::move(controller_.destinationTask_));
    }
    // A reader still at work is waited for: its own time-outs bound it, and without its answer the words
    // would join the text before the caret with no space.
    if (reader) {
        // The wait is outside the lock, so that the reader can store its answer. Unlike abandon(),
        // this path leaves the generation alone, so the answer still counts and is picked up from
        // capturedDestination_ afterwards.
        reader->wait();
        Lock lock(controller_.mutex_);
        destination = std::exchange(controller_.capturedDestination_, std::nullopt);
    }
    if (!destination || destination->textBeforeCursor) {
        return destination;
    }
    // The application did not give the text before the caret at key-down: a busy page answers late, or
    // shows its page rather than its field meanwhile. It is read once more now, before the words go in,
    // for the space and case that join them to it.
    const platform::Clock::TimePoint start = environment.clock->now();
    Destination now = DestinationReader::capture(environment.destination);
    // If the user has moved to another application meanwhile, the new text belongs elsewhere, and
    // the destination from key-down is kept as it was.
    const bool read = now.textBeforeCursor && now.bundleID == destination->bundleID;
    controller_.logger_.info("destination read again in {} ms: text before the caret {}",
                             pub(controller_.milliseconds(environment.clock->now() - start)),
                             pub(read ? "read" : "unknown"));
    if (!read) {
        return destination;
    }
    // The later reading replaces everything except the window text, which stays as it was at
    // key-down.
    now.windowText = std::move(destination->windowText);
    return now;
}

bool DictationDelivery::browserStartedUnread(const std::optional<Destination>& destination) {
    if (!destination || destination->textBeforeCursor ||
        !DestinationReader::isBrowser(destination->bundleID)) {
        return false;
    }
    const std::optional<platform::RunningApplication> frontmost =
        controller_.environment_.destination.applications->frontmost();
    // The process identifier comes from the frontmost application, so it says something about the
    // destination only while both have the same bundle ID.
    if (!frontmost || frontmost->bundleID != destination->bundleID ||
        !platform::AccessibilitySwitchedOn::startedBefore(frontmost->processIdentifier)) {
        return false;
    }
    Lock lock(controller_.mutex_);
    // This comes last because it uses up the one notice: a dictation that fails an earlier check
    // leaves it for a later one.
    if (std::exchange(controller_.browserRestartTold_, true)) {
        return false;
    }
    controller_.logger_.notice("{} started before accessibility was switched on: it must be restarted",
                               pub(*destination->bundleID));
    return true;
}

void DictationDelivery::deliver(const std::string& rawText, std::int64_t durationMs, Cleaned cleaned,
                                platform::Clock::TimePoint keyUp, platform::Clock::TimePoint localReady) {
    const DictationController::Environment& environment = controller_.environment_;
    // Taken only after cleanup, so a slow reader has had that time to finish and the wait is short
    // or none.
    const std::optional<Destination> destination = takeDestination();
    const std::string text = DestinationRules::apply(std::move(cleaned.result.text), destination);
    // With no destination at all this is false, so a paste is still tried.
    const bool copyOnly = destination && destination->focus == Destination::Focus::noTextField;
    // Checked after the last step that changes the words, so it catches a text emptied by any of
    // them. Nothing is stored then.
    if (text.empty()) {
        controller_.logger_.notice("discarded: no words");
        end(nothingHeard);
        return;
    }

    const DictationPaste paster(environment.paster, environment.destination);
    DictationPaste::Outcome pasted;
    platform::Clock::TimePoint delivered;
    try {
        pasted = paster.paste(text, copyOnly, destination, controller_.shutdown_.get_token());
        // Stamped between the paste and its confirmation, so the time spent confirming does not
        // count. With key-up at 0, local text at 400 ms and delivery at 900 ms, the two figures
        // below are 900 and 500.
        delivered = environment.clock->now();
        paster.confirm(pasted, text, destination, controller_.shutdown_.get_token());
    } catch (const platform::CancellationError&) {
        // The app is ending: the words still go in their turn, but nothing waits to learn how.
        Lock lock(controller_.mutex_);
        // On this path the phase goes back to idle without a record being stored.
        controller_.finishWork(lock);
        return;
    } catch (...) {
        failed(std::current_exception(), false);
        return;
    }

    // The order of the test matters: browserStartedUnread() spends its single notice when it
    // returns true, and a Copied state has no caption to show it in. The notice takes the place of
    // a caption from cleanup.
    const std::optional<std::string> caption =
        !pasted.copied && browserStartedUnread(destination) ? restartTheBrowser : cleaned.result.caption;
    Dictation record;
    {
        Lock lock(controller_.mutex_);
        controller_.lastKeyUpToPasteMs_ = controller_.milliseconds(delivered - keyUp);
        controller_.lastReadyToPasteMs_ = controller_.milliseconds(delivered - localReady);
        const auto chars = static_cast<std::int64_t>(platform::graphemeCount(text));
        controller_.logger_.notice("pasted {} chars latencyMs={} cleanup={} cleanupMs={} copied={}",
                                   pub(chars), pub(controller_.lastKeyUpToPasteMs_),
                                   pub(std::string(cleaned.result.outcome.rawValue())),
                                   pub(cleaned.cleanupMs.value_or(-1)), pub(pasted.copied));
        controller_.lastPastedText_ = text;
        controller_.lastCleanup_ = cleaned.result.outcome;
        controller_.lastCleanupMs_ = cleaned.cleanupMs;
        if (pasted.copied) {
            controller_.publisher_.publish(DictationState::Copied{chars, pasted.copiedBecause});
        } else {
            controller_.publisher_.publish(DictationState::Pasted{chars, caption});
        }
        // A plain paste shows for 0.5 s, a copy or a caption for 1.5 s. A copy with a reason then
        // gets at least 3 s, or 4 s for 16 words.
        platform::Clock::Duration shownFor = pasted.copied || caption ? 1500ms : 500ms;
        // Why the words were only copied is a sentence to read, not a word to glance at.
        if (pasted.copied && pasted.copiedBecause) {
            shownFor = readingTime(*pasted.copiedBecause);
        }
        // The phase is still `working` here, unlike in end(). If the insert below takes longer
        // than the display time, the reset finds work under way and leaves it to finishWork() to
        // publish Idle.
        controller_.scheduleReset(lock, shownFor);
        record.localMs = controller_.lastKeyUpToLocalTextMs_;
        record.pasteMs = controller_.lastKeyUpToPasteMs_;
    }
    record.id = platform::UUID::random();
    record.createdAt = platform::Date::now();
    record.rawText = rawText;
    record.cleanText = text;
    record.durationMs = durationMs;
    // Comes from the paste's outcome, not from the destination read at key-down.
    record.targetBundleID = pasted.frontmost;
    record.cleanup = cleaned.result.outcome;
    record.cleanupMs = cleaned.cleanupMs;
    record.serverMs = cleaned.result.serverMs;
    record.upstreamMs = cleaned.result.upstreamMs;
    try {
        environment.store->insert(record);
    } catch (...) {
        // The words have already been delivered, so a failed insert is only logged and the
        // published state stands.
        controller_.logger_.error("dictation insert failed: {}",
                                  pub(platform::errorDescription(std::current_exception())));
    }
    Lock lock(controller_.mutex_);
    // Runs whether or not the insert succeeded; without it the phase would stay `working` and
    // block the next dictation.
    controller_.finishWork(lock);
}

void DictationDelivery::failed(const std::exception_ptr& error, bool interrupted) {
    controller_.logger_.error("transcribe failed: {}", pub(platform::errorDescription(error)));
    end(interrupted ? "Microphone stopped. Couldn't transcribe the words. Try dictating again."
                    : "Transcription failed");
}

void DictationDelivery::end(const std::string& message) {
    // Takes the mutex itself, so callers must not hold it. take() does hold it and therefore ends
    // through abandon(), which is given the lock.
    Lock lock(controller_.mutex_);
    controller_.publisher_.publish(DictationState::Failed{message});
    // Idle first, as in abandon().
    controller_.becomeIdle(lock);
    controller_.scheduleReset(lock, 3s);
}

} // namespace tamsel
