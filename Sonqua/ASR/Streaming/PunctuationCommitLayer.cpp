/*
 * Holds committed and ghost text under one mutex and moves text from the second to the first.
 * Operations that touch the text first raise a generation number, which disowns the timer started
 * before them; a partial text without a mark then arms a new one. The timer thread picks that
 * timer up, sleeps with the mutex released, and commits only if the generation still matches. The
 * private helpers lock nothing themselves and rely on the mutex being held.
 */
#include "Sonqua/ASR/Streaming/PunctuationCommitLayer.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

std::chrono::nanoseconds checkedTimeout(double seconds) {
    // The sleep counts whole nanoseconds; a count beyond 64 bits has no deadline.
    const double nanoseconds = seconds * 1e9;
    // The limit as a double rounds up to 2^63, which no longer fits 64 bits, so equality is
    // refused too. A timeout of 0.5 passes and becomes 500000000 ns.
    if (!std::isfinite(seconds) || seconds < 0 ||
        nanoseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        throw std::invalid_argument("PunctuationCommitLayer: the debounce timeout must be a finite, "
                                    "non-negative number of seconds");
    }
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

bool isWhitespaceCharacter(std::string_view character) {
    return !character.empty() && platform::isWhitespace(platform::decodeUtf8(character).value);
}

} // namespace

PunctuationCommitLayer::PunctuationCommitLayer(double debounceTimeout, std::set<std::string> punctuationMarks,
                                               bool commitOnTimeout, platform::Clock& clock)
    : debounceTimeout_(checkedTimeout(debounceTimeout)), punctuationMarks_(std::move(punctuationMarks)),
      commitOnTimeout_(commitOnTimeout), clock_(clock),
      timerThread_([this](std::stop_token stop) { runTimers(std::move(stop)); }) {}

PunctuationCommitLayer::~PunctuationCommitLayer() {
    {
        // invalidateDebounce() replaces the stop source under this mutex. Stopping it ends a sleep
        // on the clock, while the thread's own stop below ends a wait for the next timer.
        std::lock_guard lock(mutex_);
        timerStop_.request_stop();
    }
    timerThread_.request_stop();
    timerThread_.join();
}

CommitLayerUpdate PunctuationCommitLayer::processPartialText(const std::string& text) {
    std::lock_guard lock(mutex_);
    invalidateDebounce();
    const std::vector<std::string> characters = platform::graphemes(text);
    std::size_t markIndex = characters.size();
    // Searches from the end, so earlier marks are committed along with the last. With "." as a
    // mark, "Hi. Yes. And" commits "Hi. Yes. " and leaves "And". Testing before the decrement
    // keeps the unsigned index from wrapping, also for empty text.
    for (std::size_t i = characters.size(); i-- > 0;) {
        if (punctuationMarks_.contains(characters[i])) {
            markIndex = i;
            break;
        }
    }
    // The size stands for "no mark". Empty text comes here as well: it clears the ghost, and its
    // timer later finds nothing to commit.
    if (markIndex == characters.size()) {
        ghostText_ = text;
        startDebounceTimer();
        return publish(std::nullopt);
    }
    std::size_t restIndex = markIndex + 1;
    std::string separator;
    while (restIndex < characters.size() && isWhitespaceCharacter(characters[restIndex])) {
        separator += characters[restIndex++];
    }
    for (std::size_t i = 0; i <= markIndex; ++i) {
        committedText_ += characters[i];
    }
    committedText_ += separator.empty() ? " " : separator;
    // The tail replaces the old ghost. No timer is armed on this path, so the tail waits for a
    // later operation.
    ghostText_.clear();
    for (std::size_t i = restIndex; i < characters.size(); ++i) {
        ghostText_ += characters[i];
    }
    return publish(CommitReason::punctuation(characters[markIndex]));
}

// Publishes even when the ghost was empty, so the caller still gets an update with this reason.
CommitLayerUpdate PunctuationCommitLayer::processEOU() {
    std::lock_guard lock(mutex_);
    invalidateDebounce();
    commitGhost();
    return publish(CommitReason::endOfUtterance());
}

CommitLayerUpdate PunctuationCommitLayer::manualCommit() {
    std::lock_guard lock(mutex_);
    invalidateDebounce();
    commitGhost();
    return publish(CommitReason::manualCommit());
}

void PunctuationCommitLayer::reset() {
    std::lock_guard lock(mutex_);
    invalidateDebounce();
    committedText_.clear();
    ghostText_.clear();
    publish(std::nullopt);
}

void PunctuationCommitLayer::setUpdateCallback(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    updateCallback_ = std::move(callback);
}

// Stopping the source wakes a running sleep, and a new source is needed because a stop request
// cannot be withdrawn. Clearing the pending generation drops a timer not yet picked up.
void PunctuationCommitLayer::invalidateDebounce() {
    timerStop_.request_stop();
    timerStop_ = std::stop_source();
    pendingGeneration_.reset();
    ++debounceGeneration_;
}

void PunctuationCommitLayer::startDebounceTimer() {
    // Raises the generation a second time within one partial text, which does no harm because
    // generations are only compared for equality.
    invalidateDebounce();
    if (!commitOnTimeout_) {
        return;
    }
    const platform::Clock::TimePoint now = clock_.now();
    // Compares with the time left instead of adding first, so the sum cannot overflow: 10 ns
    // before the clock's maximum, a 20 ns timeout gives the maximum itself.
    pendingDeadline_ = debounceTimeout_ > platform::Clock::TimePoint::max() - now
                           ? platform::Clock::TimePoint::max()
                           : now + debounceTimeout_;
    pendingGeneration_ = debounceGeneration_;
    armed_.notify_all();
}

// "Hello" and ghost "world" become "Hello world"; empty committed text gets no leading space.
bool PunctuationCommitLayer::commitGhost() {
    if (ghostText_.empty()) {
        return false;
    }
    if (!committedText_.empty() && !isWhitespaceCharacter(platform::graphemes(committedText_).back())) {
        committedText_ += ' ';
    }
    committedText_ += ghostText_;
    ghostText_.clear();
    return true;
}

CommitLayerUpdate PunctuationCommitLayer::publish(std::optional<CommitReason> reason) {
    CommitLayerUpdate update{.committedText = committedText_,
                             .ghostText = ghostText_,
                             .totalText = committedText_ + ghostText_,
                             .lastCommitReason = std::move(reason),
                             .timestamp = platform::Date::now()};
    if (updateCallback_) {
        updateCallback_(update);
    }
    return update;
}

void PunctuationCommitLayer::runTimers(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Returns false only when a stop is requested and no timer is pending, which ends the thread.
    while (armed_.wait(lock, stop, [this] { return pendingGeneration_.has_value(); })) {
        const std::uint64_t generation = *pendingGeneration_;
        const platform::Clock::TimePoint deadline = pendingDeadline_;
        // Copied under the lock together with the generation, because the next operation swaps the
        // source while this timer sleeps.
        const std::stop_token cancelled = timerStop_.get_token();
        // Marks the timer as taken, so it is slept once and the loop then waits for a new one.
        pendingGeneration_.reset();
        lock.unlock();
        const bool reached = clock_.sleepUntil(deadline, cancelled);
        lock.lock();
        // The generation, not the cancellation alone, decides: a timer whose cancellation came too
        // late to stop its sleep finds a newer generation here.
        if (reached && generation == debounceGeneration_ && commitGhost()) {
            publish(CommitReason::debounceTimeout());
        }
    }
}

} // namespace sonqua
