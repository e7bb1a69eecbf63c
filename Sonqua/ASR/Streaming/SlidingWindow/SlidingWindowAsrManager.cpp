/*
 * Runs the path from queued audio to published text. The recognition thread converts queued
 * buffers to samples, appends them to the sliding buffer, takes out the windows that are ready and
 * passes them to processWindow(), which copies the shared state under mutex_, decodes without it
 * and takes it again to store tokens and text. A generation number, bumped by reset(), tells a
 * window that its copy is out of date. Models have to be loaded before startStreaming(), and
 * finish() closes the input and joins the thread before it reads the result. taskMutex_ guards the
 * thread object and is taken before mutex_ where both are held.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"

#include <chrono>
#include <span>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/DecimalText.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/ASR/Windows/WindowTranscription.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

namespace sonqua {

namespace {

// 80 ms at 16 kHz. A window starting at sample 144000 gets frame offset 112, since 112 frames
// cover 143360 samples; the remaining 640 samples lie inside that frame.
constexpr std::int64_t samplesPerEncoderFrame = 1280;

double seconds(std::int64_t samples) {
    return static_cast<double>(samples) / static_cast<double>(SlidingWindowAsrConfig::sampleRate);
}

std::string errorText(const std::exception_ptr& error) {
    return localizedDescription(error);
}

// The timings as the window's own audio counts them: rescoring hears only the window.
std::vector<TokenTiming> windowLocal(std::vector<TokenTiming> timings, double windowStart) {
    for (TokenTiming& timing : timings) {
        // With a window start of 8.96 s a token at 9.20 s moves to 0.24 s. One that begins before
        // the window is held at 0 instead of going negative.
        timing.startTime = std::max(0.0, timing.startTime - windowStart);
        timing.endTime = std::max(0.0, timing.endTime - windowStart);
    }
    return timings;
}

} // namespace

// The queue's two ends come from one makeStream() call, so the pair is made here and split by the
// private constructor. Unbounded, because streamAudio() must not wait while a decode is running.
SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : SlidingWindowAsrManager(std::move(config), Input::makeStream(platform::BufferingPolicy::unbounded())) {}

// buffer_ is sized from config_, not from the moved-from parameter, which works because config_ is
// declared before it. The limits let a manager be constructed from a configuration that validate()
// rejects later, in startStreaming().
SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config,
                                                 std::pair<Input, Input::Continuation> input)
    : config_(std::move(config)), input_(std::move(input.first)), inputBuilder_(std::move(input.second)),
      buffer_(std::max<std::int64_t>(1, config_.chunkSamples()),
              std::max<std::int64_t>(0, config_.leftContextSamples()),
              std::max<std::int64_t>(0, config_.rightContextSamples())) {
    logger_.info(fmt::format("Initialized SlidingWindowAsrManager with config: chunk={}s left={}s right={}s",
                             platform::decimalText(config_.chunkSeconds),
                             platform::decimalText(config_.leftContextSeconds),
                             platform::decimalText(config_.rightContextSeconds)));
}

SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    // Closing the input and requesting the stop both come before the join, so the thread neither
    // waits for more audio nor starts on the flush windows.
    inputBuilder_.finish();
    {
        std::lock_guard lock(mutex_);
        taskStop_.request_stop();
    }
    // mutex_ has been released by now: the thread takes it on its way out, and joining while
    // holding it would deadlock.
    std::lock_guard joining(taskMutex_);
    if (recognizerTask_.joinable()) {
        recognizerTask_.join();
    }
    // After the join, so that nothing is published to a finished stream from here.
    updates_.finish();
}

std::string SlidingWindowAsrManager::volatileTranscript() const {
    std::lock_guard lock(mutex_);
    return transcript_.volatileText();
}

std::string SlidingWindowAsrManager::confirmedTranscript() const {
    std::lock_guard lock(mutex_);
    return transcript_.confirmed();
}

AudioSource SlidingWindowAsrManager::source() const {
    std::lock_guard lock(mutex_);
    return audioSource_;
}

std::shared_ptr<const VocabularyBoostingSession> SlidingWindowAsrManager::vocabularyBoosting() const {
    std::lock_guard lock(mutex_);
    return vocabularyBoosting_;
}

void SlidingWindowAsrManager::setVocabularyBoosting(
    std::shared_ptr<const VocabularyBoostingSession> session) {
    std::lock_guard lock(mutex_);
    vocabularyBoosting_ = std::move(session);
}

void SlidingWindowAsrManager::configureVocabularyBoosting(
    const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
    const std::optional<VocabularyRescorerConfig>& config) {
    // Made before the lock is taken, so the recognition thread is not held up meanwhile, and a
    // constructor that throws leaves the current session in place.
    auto session = std::make_shared<const VocabularyBoostingSession>(vocabulary, ctcModels, config);
    {
        std::lock_guard lock(mutex_);
        vocabularyBoosting_ = std::move(session);
    }
    logger_.info(fmt::format("Vocabulary boosting configured with {} terms (isLargeVocab: {})",
                             vocabulary.terms.size(), vocabulary.terms.size() > 10));
}

void SlidingWindowAsrManager::loadModels(const std::optional<std::filesystem::path>& to,
                                         const DownloadProgressHandler& progressHandler) {
    logger_.info("Loading ASR models...");
    const std::filesystem::path folder = AsrModelsLoader::download(
        to, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, progressHandler);
    loadModels(AsrModelsLoader::load(folder, std::nullopt, AsrModelVersion::v3,
                                     ParakeetEncoderPrecision::int8, std::nullopt, progressHandler));
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    auto recognizer = std::make_shared<AsrManager>(config_.asrConfig());
    {
        std::lock_guard lock(mutex_);
        // Replaces an earlier recognizer without disturbing a window in progress, which holds its
        // own shared pointer to the old one.
        asrManager_ = recognizer;
    }
    recognizer->loadModels(models);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

// The caller holds mutex_, which guards asrManager_. Locking here would deadlock, as the mutex is
// not recursive.
TdtDecoderState SlidingWindowAsrManager::freshDecoderState() const {
    return TdtDecoderState::make(
        static_cast<std::size_t>(asrManager_ ? asrManager_->decoderLayerCount() : 2));
}

void SlidingWindowAsrManager::startStreaming(AudioSource source) {
    config_.validate();
    // Held over both the check and the start, so two concurrent calls cannot both find the task
    // idle and create a thread. The call also waits here while finish() is joining.
    std::lock_guard joining(taskMutex_);
    std::lock_guard lock(mutex_);
    if (!asrManager_) {
        throw ASRError::notInitialized();
    }
    // The input has one consumer.
    if (recognitionRunning_) {
        throw SlidingWindowAsrError::streamAlreadyExists(source);
    }
    logger_.info(
        fmt::format("Starting sliding-window ASR engine for source: {}...", audioSourceName(source)));
    audioSource_ = source;
    // Decoder state, token history and error records belong to one run and start over together. A
    // token history kept beside a fresh decoder state would be handed to the first window as its
    // past.
    decoderState_ = freshDecoderState();
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    recognitionFailure_ = nullptr;
    if (recognizerTask_.joinable()) {
        // Ended already: it no longer takes the lock.
        recognizerTask_.join();
    }
    // Set while mutex_ is held. The new thread needs that mutex to clear the flag, so even a task
    // that ends at once cannot clear it before it is set.
    recognitionRunning_ = true;
    recognizerTask_ = std::jthread([this](std::stop_token stop) { runRecognition(std::move(stop)); });
    // Until the first start taskStop_ has no stop state and request_stop() on it does nothing.
    // From here it shares the thread's state.
    taskStop_ = recognizerTask_.get_stop_source();
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::streamAudio(const platform::AudioPCMBuffer& buffer) {
    inputBuilder_.yield(buffer);
}

SlidingWindowUpdatePublisher::Stream SlidingWindowAsrManager::transcriptionUpdates() {
    return updates_.stream();
}

// Body of the recognition thread: first the windows that incoming audio completes, then, once the
// input has ended, the flush windows. Failed buffers and failed windows are dealt with inside the
// loops, so the outer catch sees just what escapes that handling.
void SlidingWindowAsrManager::runRecognition(std::stop_token stop) {
    try {
        logger_.info("Recognition task started, waiting for audio...");
        while (const auto buffer = input_.next(stop)) {
            std::vector<float> samples;
            try {
                StreamingAsrUtils::appendAudio(*buffer, audioConverter_, samples);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                if (platform::isCancellation(error) || stop.stop_requested()) {
                    // Leaves the input loop for the flush loop below, which does nothing if a stop
                    // was requested.
                    break;
                }
                const auto failure = SlidingWindowAsrError::audioBufferProcessingFailed(error);
                logger_.error("Audio buffer processing error: " + std::string(failure.what()));
                attemptErrorRecovery(std::make_exception_ptr(failure));
                // The failed buffer is skipped as a whole: samples is local to this pass, so a
                // partly converted buffer does not reach buffer_.
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                buffer_.append(samples);
            }
            // One buffer may complete no window or several. With the default 11 s chunk and 2 s
            // look-ahead, a first buffer of 30 s completes windows at 13 s and 24 s; the next
            // needs 35 s, so the rest waits for more audio or the flush.
            while (!stop.stop_requested()) {
                std::optional<SlidingWindowBuffer::Window> window;
                {
                    // Locked just to take the window, since reset() may clear buffer_ from another
                    // thread. processWindow() locks mutex_ itself and has to be called without it.
                    std::lock_guard lock(mutex_);
                    window = buffer_.nextWindow();
                }
                if (!window) {
                    break;
                }
                processWindow(std::move(*window), stop);
            }
        }
        // A cancelled task flushes nothing: every decode would end at once.
        while (!stop.stop_requested()) {
            std::optional<SlidingWindowBuffer::Window> window;
            {
                std::lock_guard lock(mutex_);
                window = buffer_.nextFlushWindow();
            }
            if (!window) {
                break;
            }
            processWindow(std::move(*window), stop);
        }
        logger_.info("Recognition task completed");
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Kept for finish() to rethrow on the caller's thread. An exception leaving the thread
        // function would end the process.
        recognitionFailure_ = std::current_exception();
    }
    // The thread's last use of mutex_. startStreaming() depends on that when it joins an ended
    // thread while holding the lock.
    std::lock_guard lock(mutex_);
    recognitionRunning_ = false;
}

// Works in two commits, with slow work before each: decode, then store decoder state and tokens;
// rescore, then store the text. Both commits compare the generation first, because reset() can run
// whenever the lock is free.
void SlidingWindowAsrManager::processWindow(SlidingWindowBuffer::Window window, const std::stop_token& stop) {
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<AsrManager> recognizer;
    // Shares the arrays, as the state's copies do; a window that fails or is dropped is followed by
    // a fresh state.
    std::optional<TdtDecoderState> decoderState;
    std::vector<int> previousTokens;
    std::vector<std::int64_t> previousTimestamps;
    std::optional<std::string> lastRenderedWord;
    std::uint64_t generation = 0;
    {
        // State, token history and generation are copied under one lock, so they belong together.
        // The decode then works on the copies, and a window that fails leaves the shared token
        // history as it was.
        std::lock_guard lock(mutex_);
        if (!decoderState_) {
            logger_.error("Decoder state not initialized");
            return;
        }
        if (!asrManager_) {
            return;
        }
        recognizer = asrManager_;
        decoderState = decoderState_;
        previousTokens = accumulatedTokens_;
        previousTimestamps = accumulatedTokenTimestamps_;
        lastRenderedWord = lastWindowRenderedLastWord_;
        generation = generation_;
    }

    // Frames count from the frame the window's first sample falls in.
    const std::int64_t frameOffset = window.startSample / samplesPerEncoderFrame;
    WindowTranscription::ChunkResult chunk;
    try {
        chunk =
            WindowTranscription::transcribeChunk(*recognizer, window.samples, *decoderState, previousTokens,
                                                 std::span<const std::int64_t>(previousTimestamps),
                                                 frameOffset, window.isLast, config_.language, stop);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (platform::isCancellation(error) || stop.stop_requested()) {
            // A cancelled decode is not a failure: it is not counted, and the transcript so far
            // stays as it is.
            return;
        }
        windowFailed(error, generation);
        return;
    }

    // What the window decoded again is taken back from the end of the transcript.
    const auto previousCount = static_cast<std::int64_t>(previousTokens.size());
    const std::int64_t dropped = chunk.droppedPreviousTokens;
    // Takes back a part of the history, not the whole of it: with 5 earlier tokens a drop of 2
    // leaves 3, while a drop of 5 removes nothing.
    const bool dropsPrevious = dropped > 0 && dropped < previousCount;
    std::string removedText;
    if (dropsPrevious) {
        removedText = recognizer->convertTokensToText(std::span<const int>(previousTokens).last(dropped));
    }
    // The window's timestamps count from its own first frame. With offset 112, frame 10 becomes
    // frame 122 of the stream, at 9.76 s.
    std::vector<std::int64_t> globalFrames = chunk.timestamps;
    if (frameOffset != 0) {
        for (std::int64_t& frame : globalFrames) {
            frame += frameOffset;
        }
    }
    const double processingTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string text = recognizer->convertTokensToText(chunk.tokens);
    const std::vector<TokenTiming> timings =
        recognizer->createTokenTimings(chunk.tokens, globalFrames, chunk.confidences, {});
    const float confidence = recognizer->calculateConfidence(
        chunk.tokens.size(), platform::trimmingWhitespace(text).empty(), chunk.confidences);

    bool confirmed = false;
    std::shared_ptr<const VocabularyBoostingSession> session;
    double total = 0;
    {
        std::lock_guard lock(mutex_);
        // reset() ran during the decode. Storing now would put tokens and decoder state of the
        // forgotten audio into the new stream.
        if (generation != generation_) {
            return;
        }
        decoderState_ = decoderState;
        if (dropsPrevious) {
            // previousTokens still has the length of accumulatedTokens_: while the task runs,
            // other threads change that list through reset(), and the generation check has ruled
            // that out.
            accumulatedTokens_.resize(previousTokens.size() - static_cast<std::size_t>(dropped));
            const std::size_t timestamps = accumulatedTokenTimestamps_.size();
            accumulatedTokenTimestamps_.resize(timestamps -
                                               std::min(static_cast<std::size_t>(dropped), timestamps));
            if (!removedText.empty()) {
                // The transcript may not hold the decoded spelling, because rescoring can have
                // replaced the last word. So both the text of the dropped tokens and the word as
                // last rendered are offered for removal.
                std::vector<std::string> candidates{removedText};
                if (lastRenderedWord) {
                    candidates.push_back(*lastRenderedWord);
                }
                transcript_.removeTrailing(candidates);
            }
        }
        accumulatedTokens_.insert(accumulatedTokens_.end(), chunk.tokens.begin(), chunk.tokens.end());
        // One timestamp per token, −1 where the window gave none.
        for (std::size_t i = 0; i < chunk.tokens.size(); ++i) {
            accumulatedTokenTimestamps_.push_back(i < globalFrames.size() ? globalFrames[i] : -1);
        }
        ++processedChunks_;
        logger_.debug(fmt::format("Chunk {}: '{}', time: {:.3f}s)", processedChunks_, text, processingTime));
        // Counts the audio received so far, not the end of this window. A recording of 6 s stays
        // volatile under the default 10 s minimum, however confident its windows are.
        total = seconds(buffer_.end());
        confirmed = total >= config_.minContextForConfirmation &&
                    static_cast<double>(confidence) >= config_.confirmationThreshold;
        // Taken once, so the whole window is rescored by one session even if
        // setVocabularyBoosting() swaps it meanwhile.
        session = vocabularyBoosting_;
    }

    std::string published = text;
    std::optional<std::vector<std::string>> detectedTerms;
    std::optional<std::vector<std::string>> appliedTerms;
    std::vector<RescoringResult> applied;
    if (session) {
        // The window's frames, and so its timings, count from the frame its first sample falls in.
        const auto output = session->rescore(
            text, windowLocal(timings, seconds(frameOffset * samplesPerEncoderFrame)), window.samples);
        // An empty list says that boosting ran and detected nothing; an absent one says that there
        // was no session. If rescoring gives no output, the decoded text is published unchanged.
        detectedTerms.emplace();
        if (output) {
            published = output->text;
            detectedTerms = output->detectedTerms;
            std::vector<std::string> terms;
            for (const auto& replacement : output->replacements) {
                if (replacement.shouldReplace) {
                    applied.push_back(replacement);
                    // A replacement without a word still counts as applied for the last-word
                    // lookup below, but has no term to report.
                    if (replacement.replacementWord) {
                        terms.push_back(*replacement.replacementWord);
                    }
                }
            }
            // Unlike the detected terms, the applied ones stay absent when there are none.
            if (!terms.empty()) {
                appliedTerms = std::move(terms);
            }
        }
    }

    {
        std::lock_guard lock(mutex_);
        // Checked again because rescoring ran without the lock. A reset() in between has already
        // cleared the tokens stored above, so dropping the text leaves nothing of this window
        // behind.
        if (generation != generation_) {
            return;
        }
        transcript_.add(published, confirmed);
        if (confirmed) {
            logger_.debug(
                fmt::format("CONFIRMED ({}, {:.1f}s context): promoted to confirmed; new volatile '{}'",
                            platform::decimalText(confidence), total, published));
        } else {
            // If both conditions fail, the log names the missing context and not the confidence.
            const std::string reason = total < config_.minContextForConfirmation
                                           ? fmt::format("insufficient context ({:.1f}s)", total)
                                           : std::string("low confidence");
            logger_.debug(fmt::format("VOLATILE ({}): {} - updated volatile '{}'",
                                      platform::decimalText(confidence), reason, published));
        }
        // Kept for the next window, which may have to take this word back in the form the
        // transcript shows.
        lastWindowRenderedLastWord_ = SlidingWindowTranscript::renderedLastWord(text, published, applied);
    }
    // The text is the rescored one, while token ids and timings are those of the decode, so after
    // a replacement they may not spell the same words. A window with empty text is published too.
    updates_.publish(SlidingWindowTranscriptionUpdate{.text = published,
                                                      .isConfirmed = confirmed,
                                                      .confidence = confidence,
                                                      .timestamp = platform::Date::now(),
                                                      .tokenIds = chunk.tokens,
                                                      .tokenTimings = timings,
                                                      .ctcDetectedTerms = std::move(detectedTerms),
                                                      .ctcAppliedTerms = std::move(appliedTerms)});
}

void SlidingWindowAsrManager::windowFailed(const std::exception_ptr& error, std::uint64_t generation) {
    const auto failure = SlidingWindowAsrError::modelProcessingFailed(error);
    {
        std::lock_guard lock(mutex_);
        // A failure from before a reset() is neither counted nor allowed to replace the new
        // stream's decoder state.
        if (generation != generation_) {
            return;
        }
        ++failedWindowCount_;
        lastWindowError_ = failure;
        logger_.error(fmt::format("Model processing error (window failure #{}): {}", failedWindowCount_,
                                  failure.what()));
    }
    // Called after the lock is released, because resetDecoderForRecovery() takes mutex_ again.
    attemptErrorRecovery(std::make_exception_ptr(failure));
}

void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error) {
    logger_.warning("Attempting error recovery for: " + errorText(error));
    try {
        // Rethrown to get the error's type back from the pointer. Among the cases below, a model
        // failure is the one that changes state; the others are just logged.
        std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& failure) {
        using Case = SlidingWindowAsrError::Case;
        switch (failure.errorCase()) {
        case Case::streamAlreadyExists:
            logger_.error("Stream already exists - cannot recover automatically");
            break;
        case Case::audioBufferProcessingFailed:
            // The failed buffer did not reach the decoder, so its state still fits the last window
            // and is kept.
            logger_.info("Recovering from audio buffer error");
            break;
        case Case::audioConversionFailed:
            logger_.info("Recovering from audio conversion error");
            break;
        case Case::modelProcessingFailed:
            logger_.info("Recovering from model processing error - resetting decoder state");
            resetDecoderForRecovery();
            break;
        case Case::invalidConfiguration:
            logger_.error("Configuration error cannot be recovered automatically");
            break;
        case Case::bufferOverflow:
            logger_.info("Buffer overflow handled automatically");
            break;
        case Case::modelsNotLoaded:
            logger_.error("Models not loaded - cannot recover automatically");
            break;
        }
    } catch (...) {
        resetDecoderForRecovery();
    }
}

void SlidingWindowAsrManager::resetDecoderForRecovery() {
    std::lock_guard lock(mutex_);
    if (!asrManager_) {
        return;
    }
    // The accumulated tokens stay: the next window still gets them as its past, and finish() still
    // returns their text.
    decoderState_ = freshDecoderState();
    logger_.info("Successfully reset decoder state during error recovery");
}

std::string SlidingWindowAsrManager::finish() {
    logger_.info("Finishing sliding-window ASR...");
    // Closed before the join, or the thread would go on waiting for audio and the join would not
    // return.
    inputBuilder_.finish();
    {
        // This lock ends before mutex_ is taken, since the thread needs mutex_ to get through its
        // remaining windows. On a second call there is nothing to join and the text is put
        // together again.
        std::lock_guard joining(taskMutex_);
        if (recognizerTask_.joinable()) {
            recognizerTask_.join();
        }
    }
    std::shared_ptr<AsrManager> recognizer;
    std::vector<int> tokens;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // A failure of the task itself comes first, even when some windows have already produced
        // text.
        if (recognitionFailure_) {
            logger_.error("Recognition task failed: " + errorText(recognitionFailure_));
            std::rethrow_exception(recognitionFailure_);
        }
        // If three windows fail and none succeeds, the last error is thrown. If one of them
        // succeeds, the text is returned with a warning. Without any window there is no error
        // either, and the text is empty.
        if (processedChunks_ == 0 && lastWindowError_) {
            logger_.error(fmt::format("All {} window(s) failed to process; throwing last error instead of "
                                      "returning an empty transcript",
                                      failedWindowCount_));
            throw *lastWindowError_;
        }
        if (failedWindowCount_ > 0) {
            logger_.warning(
                fmt::format("{} window(s) failed during streaming; transcript may be missing segments",
                            failedWindowCount_));
        }
        // With boosting on, the text returned is the rescored text that was published.
        if (!vocabularyBoosting_ && !accumulatedTokens_.empty() && asrManager_) {
            recognizer = asrManager_;
            tokens = accumulatedTokens_;
        } else {
            text = transcript_.joined();
        }
    }
    if (recognizer) {
        // Converted after the lock is released, from the copied tokens, so other calls are not
        // held up.
        text = recognizer->convertTokensToText(tokens);
    }
    logger_.info(fmt::format("Final transcription: {} characters", text.size()));
    return text;
}

void SlidingWindowAsrManager::reset() {
    std::lock_guard lock(mutex_);
    // Bumped under the same lock that clears the state, so a window being decoded finds either the
    // old state with the old number or neither. Buffers still in the input queue are untouched and
    // count as new audio.
    ++generation_;
    transcript_.reset();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    buffer_.reset();
    if (asrManager_) {
        decoderState_ = freshDecoderState();
    }
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    logger_.info(fmt::format("SlidingWindowAsrManager reset for source: {}", audioSourceName(audioSource_)));
}

void SlidingWindowAsrManager::cancel() {
    inputBuilder_.finish();
    {
        std::lock_guard lock(mutex_);
        // Does without taskMutex_, which finish() holds while it joins, so cancel() can cut a
        // waiting finish() short.
        taskStop_.request_stop();
    }
    updates_.finish();
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup() {
    // Comes first, so the thread has been told to stop before its recognizer is taken away.
    cancel();
    std::shared_ptr<AsrManager> recognizer;
    {
        std::lock_guard lock(mutex_);
        // From here processWindow() finds no recognizer and returns, and finish() falls back to
        // the joined transcript.
        recognizer = std::exchange(asrManager_, nullptr);
    }
    if (recognizer) {
        recognizer->cleanup();
    }
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

} // namespace sonqua
