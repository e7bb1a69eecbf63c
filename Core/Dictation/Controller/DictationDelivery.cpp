#include <chrono>
#include <exception>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/Client/TamselAPIError.h"
#include "Core/Dictation/Controller/DictationCleanup.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Delivery/PasteCheck.h"
#include "Core/Dictation/Destination/CaptureLevel.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Core/Dictation/Destination/DestinationRules.h"
#include "Core/Dictation/Fillers.h"
#include "Core/Model/Vocabulary.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

constexpr const char* notCleanedUp = "Not cleaned up";
constexpr const char* nothingHeard = "Didn't hear anything. Check your microphone.";

std::int64_t dictationDurationMs(std::size_t sampleCount) {
    return static_cast<std::int64_t>(static_cast<double>(sampleCount) / 16000.0 * 1000.0);
}

// The table refuses negative milliseconds, so a negative figure of the service would lose the record.
std::optional<std::int64_t> storableMs(std::optional<std::int64_t> ms) {
    return ms && *ms >= 0 ? ms : std::nullopt;
}

} // namespace

void DictationController::transcribeCaptured(platform::Clock::TimePoint keyUp) {
    std::vector<float> samples;
    bool interrupted = false;
    {
        Lock lock(mutex_);
        publish(lock, DictationState::Transcribing{WorkStage::speech});
        samples = samples_;
        samples_.clear();
        logger_.info("transcribing {} samples", pub(samples.size()));
        interrupted = captureInterrupted_;
        const auto abandon = [&](const char* message) {
            ++destinationGeneration_;
            if (destinationTask_) {
                destinationTask_->cancel();
            }
            retire(lock, std::move(destinationTask_));
            capturedDestination_.reset();
            if (message) {
                publish(lock, DictationState::Failed{message});
                scheduleReset(lock, 3s);
                phase_ = Phase::idle;
            }
        };
        if (interrupted) {
            abandon(samples.empty() ? "Microphone stopped. Try dictating again." : nullptr);
            if (samples.empty()) {
                return;
            }
        } else {
            const float peak = CaptureLevel::peakWindowDB(samples);
            if (peak < -50.0) {
                logger_.notice("discarded: too quiet peakDb={}", pub(static_cast<std::int64_t>(peak)));
                abandon(nothingHeard);
                return;
            }
        }
    }

    const auto fail = [&](const std::exception_ptr& error) {
        logger_.error("transcribe failed: {}", pub(describe(error)));
        Lock lock(mutex_);
        publish(lock,
                DictationState::Failed{
                    interrupted ? "Microphone stopped. Couldn't transcribe the words. Try dictating again."
                                : "Transcription failed"});
        scheduleReset(lock, 3s);
        phase_ = Phase::idle;
    };
    const auto end = [&](const std::string& message) {
        Lock lock(mutex_);
        publish(lock, DictationState::Failed{message});
        scheduleReset(lock, 3s);
        phase_ = Phase::idle;
    };

    std::string rawText;
    try {
        rawText = platform::trimmingWhitespace(
            environment_.speech->transcribe(samples, SpeechEngine::Priority::interactive).text);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const std::int64_t durationMs = dictationDurationMs(samples.size());

    // An interrupted dictation is saved, not delivered.
    if (interrupted) {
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
            environment_.store->insert(record);
        } catch (...) {
            logger_.error("interrupted dictation insert failed: {}", pub(describe(std::current_exception())));
            message = "Microphone stopped. Couldn't save the words. Try dictating again.";
        }
        end(message);
        return;
    }

    std::string text = Fillers::strip(rawText);
    std::vector<VocabularyEntry> entries;
    try {
        entries = environment_.store->vocabulary();
    } catch (...) {
        // Counts as no vocabulary.
    }
    if (!entries.empty()) {
        text = Vocabulary::apply(text, entries, *environment_.spellChecker);
    }
    const platform::Clock::TimePoint localReady = environment_.clock->now();
    {
        Lock lock(mutex_);
        lastKeyUpToLocalTextMs_ = milliseconds(localReady - keyUp);
    }

    CleanupOutcome outcome = CleanupOutcome::notAttempted;
    std::optional<std::string> caption;
    std::optional<std::int64_t> cleanupMs;
    std::optional<std::int64_t> serverMs;
    std::optional<std::int64_t> upstreamMs;
    if (cleanupEnabled()) {
        std::optional<std::string> bundleID;
        std::optional<std::string> domain;
        std::optional<std::string> context;
        platform::Clock::TimePoint cleanupStart;
        {
            Lock lock(mutex_);
            publish(lock, DictationState::Transcribing{WorkStage::enhancing});
            cleanupStart = environment_.clock->now();
            if (capturedDestination_) {
                bundleID = capturedDestination_->bundleID;
                domain = capturedDestination_->domain;
                context = capturedDestination_->windowText;
            }
        }
        // 4 s, and half a millisecond per UTF-16 unit rounded up, from the moment the local text is ready.
        const auto units = static_cast<std::int64_t>(platform::utf16Length(text));
        const platform::Clock::TimePoint deadline =
            localReady + 4s + std::chrono::milliseconds((units + 1) / 2);
        try {
            const TamselAPI::CleanResult result =
                environment_.cloud->clean(text, bundleID, domain, DictationCleanup::vocabulary(entries),
                                          context, deadline, shutdown_.get_token());
            if (!result.text.empty()) {
                text = result.text;
                outcome = CleanupOutcome::used;
            } else {
                outcome = CleanupOutcome::failed;
                caption = notCleanedUp;
            }
            serverMs = storableMs(result.serverMs);
            upstreamMs = storableMs(result.upstreamMs);
        } catch (...) {
            outcome = cleanupOutcome(std::current_exception());
            caption = notCleanedUp;
        }
        cleanupMs = milliseconds(environment_.clock->now() - cleanupStart);
    }

    std::optional<Destination> destination;
    {
        Lock lock(mutex_);
        destination = std::exchange(capturedDestination_, std::nullopt);
        // The reader may still be busy; it is not cancelled, only no longer waited for.
        retire(lock, std::move(destinationTask_));
    }
    text = DestinationRules::apply(std::move(text), destination);
    const bool copyOnly = destination && destination->focus == Destination::Focus::noTextField;
    if (text.empty()) {
        logger_.notice("discarded: no words");
        end(nothingHeard);
        return;
    }

    // The frontmost check and the keystroke go back to back, so the check is of the application that
    // receives the keystroke.
    std::optional<std::string> frontmost;
    bool copied = false;
    bool typed = false;
    try {
        runOnMain([&] {
            const auto application = environment_.paster.applications->frontmost();
            frontmost = application ? application->bundleID : std::nullopt;
            if (!destination || destination->bundleID == frontmost) {
                try {
                    Paster::paste(text, copyOnly, environment_.paster);
                    copied = copyOnly;
                    typed = true;
                } catch (const Paster::Failure& error) {
                    // No keystroke can be sent: the words stay on the clipboard instead of being lost.
                    logger_.error("paste failed: {}; copied instead", pub(std::string(error.what())));
                    Paster::copy(text, environment_.paster);
                    copied = true;
                }
            } else {
                logger_.notice("copied: frontmost {} is not key-down {}", pub(frontmost.value_or("none")),
                               pub(destination->bundleID.value_or("none")));
                Paster::copy(text, environment_.paster);
                copied = true;
            }
        });
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const platform::Clock::TimePoint delivered = environment_.clock->now();
    // A paste into a field whose text can be read is checked: one that left the field as it was never
    // arrived, so the words stay on the clipboard as a copy instead of being restored away.
    if (typed && !copied && destination && destination->focus == Destination::Focus::textField &&
        destination->textBeforeCursor) {
        const PasteCheck check(
            [this] {
                const Destination now = DestinationReader::capture(environment_.destination);
                return now.focus == Destination::Focus::textField ? now.textBeforeCursor : std::nullopt;
            },
            environment_.paster.clock);
        if (check.await(*destination->textBeforeCursor, shutdown_.get_token()) ==
            PasteCheck::Outcome::notDelivered) {
            logger_.notice("copied: the paste left the field unchanged");
            try {
                runOnMain([&] { Paster::copy(text, environment_.paster); });
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            copied = true;
        }
    }

    Dictation record;
    {
        Lock lock(mutex_);
        lastKeyUpToPasteMs_ = milliseconds(delivered - keyUp);
        lastReadyToPasteMs_ = milliseconds(delivered - localReady);
        const auto chars = static_cast<std::int64_t>(platform::graphemeCount(text));
        logger_.notice("pasted {} chars latencyMs={} cleanup={} cleanupMs={} copied={}", pub(chars),
                       pub(lastKeyUpToPasteMs_), pub(std::string(outcome.rawValue())),
                       pub(cleanupMs.value_or(-1)), pub(copied));
        lastPastedText_ = text;
        lastCleanup_ = outcome;
        lastCleanupMs_ = cleanupMs;
        if (copied) {
            publish(lock, DictationState::Copied{chars});
        } else {
            publish(lock, DictationState::Pasted{chars, caption});
        }
        scheduleReset(lock, copied || caption ? 1500ms : 500ms);
        record.localMs = lastKeyUpToLocalTextMs_;
        record.pasteMs = lastKeyUpToPasteMs_;
    }
    record.id = platform::UUID::random();
    record.createdAt = platform::Date::now();
    record.rawText = rawText;
    record.cleanText = text;
    record.durationMs = durationMs;
    record.targetBundleID = frontmost;
    record.cleanup = outcome;
    record.cleanupMs = cleanupMs;
    record.serverMs = serverMs;
    record.upstreamMs = upstreamMs;
    try {
        environment_.store->insert(record);
    } catch (...) {
        logger_.error("dictation insert failed: {}", pub(describe(std::current_exception())));
    }
    Lock lock(mutex_);
    phase_ = Phase::idle;
}

void DictationController::windowTextCaptured(std::optional<std::string> text, std::int64_t ms,
                                             std::int64_t generation) {
    Lock lock(mutex_);
    if (generation != destinationGeneration_ || !capturedDestination_) {
        return;
    }
    const std::size_t units = text ? platform::utf16Length(*text) : 0;
    capturedDestination_->windowText = std::move(text);
    logger_.notice("window text {} chars in {} ms", pub(units), pub(ms));
}

CleanupOutcome DictationController::cleanupOutcome(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TamselAPIError& failure) {
        if (failure.errorCase() == TamselAPIError::Case::timedOut ||
            (failure.errorCase() == TamselAPIError::Case::serverError && failure.status() == 504)) {
            return CleanupOutcome::missed;
        }
        return CleanupOutcome::failed;
    } catch (...) {
        return CleanupOutcome::failed;
    }
}

} // namespace tamsel
