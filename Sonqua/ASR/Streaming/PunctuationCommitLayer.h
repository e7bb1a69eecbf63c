#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/ASR/Streaming/CommitLayerUpdate.h"

namespace sonqua {

// Splits a streaming recognizer's changing partial text into committed text, which no longer
// changes, and ghost text, the pending tail: text is committed up to the last punctuation mark of a
// partial text, when the debounce time passes without one, at an end of utterance, or on request.
// Characters are extended grapheme clusters.
//
// Thread-safe; operations run one at a time. Every update an operation builds goes to the callback
// first (inside the operation, so the callback must not call the layer), then back to the caller.
// The debounce timer sleeps on the given clock on a thread of the layer's own and commits only when
// no operation came after the partial text that started it; destroying the layer stops it.
class PunctuationCommitLayer {
public:
    using UpdateCallback = std::function<void(const CommitLayerUpdate&)>;

    // Throws std::invalid_argument for a negative or non-finite timeout, or one whose nanoseconds
    // overflow 64 bits. `clock` must outlive the layer.
    PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks,
                           bool commitOnTimeout, platform::Clock& clock = *platform::SystemClock::shared());
    ~PunctuationCommitLayer();
    PunctuationCommitLayer(const PunctuationCommitLayer&) = delete;
    PunctuationCommitLayer& operator=(const PunctuationCommitLayer&) = delete;

    // Commits through the last punctuation mark and the whitespace after it (a space when none
    // follows); without a mark the whole text becomes the ghost and the debounce timer starts.
    CommitLayerUpdate processPartialText(const std::string& text);
    // Commit the ghost text, joined to the committed text by a space where it does not end in one.
    CommitLayerUpdate processEOU();
    CommitLayerUpdate manualCommit();
    // Empties both texts; the callback and the settings stay.
    void reset();
    // Replaces the callback.
    void setUpdateCallback(UpdateCallback callback);

private:
    void invalidateDebounce();
    void startDebounceTimer();
    // Whether there was ghost text to commit.
    bool commitGhost();
    CommitLayerUpdate publish(std::optional<CommitReason> reason);
    void runTimers(std::stop_token stop);

    const std::chrono::nanoseconds debounceTimeout_;
    const std::set<std::string> punctuationMarks_;
    const bool commitOnTimeout_;
    platform::Clock& clock_;

    std::mutex mutex_;
    std::condition_variable_any armed_;
    std::string committedText_;
    std::string ghostText_;
    UpdateCallback updateCallback_;
    std::uint64_t debounceGeneration_ = 0;
    // The timer waiting to be slept, by the generation that started it, and its deadline.
    std::optional<std::uint64_t> pendingGeneration_;
    platform::Clock::TimePoint pendingDeadline_;
    // Wakes the timer's sleep when it is cancelled.
    std::stop_source timerStop_;
    // Last: started once the state above exists, stopped first.
    std::jthread timerThread_;
};

} // namespace sonqua
