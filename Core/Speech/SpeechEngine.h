#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Model/Transcription.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/SpeechEngineError.h"
#include "Core/Speech/SpeechInference.h"
#include "Core/Speech/SpeechModelAccess.h"
#include "Core/Speech/SpeechPriority.h"
#include "Core/Speech/SpeechReadiness.h"
#include "Core/Speech/VocabularyReadiness.h"
#include "Platform/Concurrency/AsyncStream.h"

namespace tamsel {

struct SpeechEngineState;

// The one object of the process that turns 16 kHz mono audio into text on the device. It prepares the
// recognizer on demand (files, load, warm-up) and publishes how far that got; it runs one recognition
// at a time, interactive requests before background ones, and boosts the user's vocabulary when a
// booster is ready. Every operation is a blocking, thread-safe call.
class SpeechEngine {
public:
    // The engine of the process, created on first use; the model pins are in place before it exists.
    static SpeechEngine& shared();

    // The recognizer-backed engine, as shared() makes it: the model pins are applied first. The process
    // uses shared(); tests make their own.
    SpeechEngine();
    // The recognizer-backed engine with other model access, for tests.
    explicit SpeechEngine(SpeechModelAccess modelAccess);
    // An engine that recognizes with `inference` and never touches the model hub: ensureReady() only
    // publishes ready and vocabulary boosting stays disabled.
    explicit SpeechEngine(SpeechInference inference);
    // Closes the engine.
    virtual ~SpeechEngine();

    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Ends its work, for the end of the process, whose statics a preparation still running would use
    // after they are gone: a preparation under way is cancelled (a download at once, a load at its next
    // check) and waited for, as is the vocabulary work; its callers get its error; every readiness and
    // keyword model stream it handed out finishes, and a preparation asked for later fails with
    // platform::CancellationError.
    void close();

    // A new unbounded stream: first the current readiness, then every later change in order.
    virtual platform::AsyncStream<SpeechReadiness> readiness();
    virtual VocabularyReadiness vocabularyReadiness();
    // The whole list; booster work starts in the background and never blocks the caller. A list with terms
    // fetches the keyword model when it is not loaded and no load is under way (after a failure, too).
    virtual void updateVocabulary(std::vector<VocabularyEntry> entries);
    // A new unbounded stream: where the keyword model stands now, then each change: its download's
    // progress paced for the main thread, the cause in the app's words when its load fails, nothing once
    // it is loaded or when the list has no terms.
    virtual platform::AsyncStream<ModelDownloadNotice> keywordModelDownload();
    // Fetches the keyword model again after its load failed, while the list has terms; does nothing
    // otherwise. Never blocks.
    virtual void retryKeywordModel();
    // Returns once the recognizer is ready; throws the preparation's error. All callers share one
    // preparation, which runs to its end even when a caller stops waiting.
    virtual void ensureReady();
    // As ensureReady(), except that after a failed preparation it starts no new one: it throws that one's
    // error and leaves trying again to the retries (the retry watch, a press, the Retry button). The
    // launch's steps call it, so that steps asking a moment apart share one preparation, and its count of
    // failures, however quickly it failed.
    virtual void joinPreparation();
    // Recognizes 16 kHz mono samples; prepares the recognizer first when there is none. Throws the
    // preparation's error, SpeechEngineError::notReady or the recognizer's error.
    virtual Transcription transcribe(std::vector<float> samples, SpeechPriority priority);
    // Background callers waiting for admission, and admitted background requests (at most 8).
    virtual std::size_t backgroundRoomWaiterCount();
    virtual std::size_t admittedBackgroundRequestCount();

    // The recognized words carried over to a rescored text: unchanged words keep their times, each run of
    // replaced words shares its time span evenly among the words that replace it. Nothing when the text
    // has no words, nothing changed, or a change only adds or only drops words.
    static std::optional<std::vector<Word>> boostedWords(const std::vector<Word>& words,
                                                         std::string_view text);

    // Background requests admitted at once.
    static constexpr std::size_t maxAdmittedBackgroundRequests = 8;

private:
    // Joins the preparation under way or starts one; after a failure, starts one only when asked to.
    void prepare(bool againAfterFailure);

    std::unique_ptr<SpeechEngineState> state_;
};

} // namespace tamsel
