#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Models/AsrModels.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowBuffer.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowTranscript.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowUpdatePublisher.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioSource.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

class AsrManager;
struct CtcModels;
struct CustomVocabularyContext;
class VocabularyBoostingSession;

// Serves a live stream with the offline TDT recognizer: buffers arrive on an input queue, and
// whenever a chunk of new audio and its look-ahead are in, a window of left context, chunk and
// look-ahead is decoded, continuing from the windows before. Each window's text enters the volatile
// transcript and is published as an update; a confirmed window moves the volatile text before it
// into the confirmed transcript. At the end of the input the rest is flushed through shorter
// windows and finish() returns the whole text.
//
// Public operations are thread-safe blocking calls. The recognition task is a thread of the
// manager; decoding and rescoring run without the manager's lock, and a window whose decode ends
// after reset() is dropped. The input has one consumer: once finish() or cancel() closed it, a new
// manager is needed to stream again.
class SlidingWindowAsrManager {
public:
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    ~SlidingWindowAsrManager();
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    const SlidingWindowAsrConfig& config() const { return config_; }
    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource source() const;
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting() const;
    void setVocabularyBoosting(std::shared_ptr<const VocabularyBoostingSession> session);

    // Rescores every window's text against `vocabulary` from the next window on. A session that
    // cannot be made throws its error and the previous one stays.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorerConfig>& config = std::nullopt);
    // Downloads the v3 model set (int8 encoder) into `to` (default: its cache folder) when missing,
    // loads it and hands it to loadModels(models). Failures pass through.
    void loadModels(const std::optional<std::filesystem::path>& to = std::nullopt,
                    const DownloadProgressHandler& progressHandler = nullptr);
    // A recognizer of its own over `models`; it stays, without models, when loading them fails.
    void loadModels(const AsrModels& models);

    // Starts the recognition task with a fresh decoder state; the buffered audio, the window
    // position and the transcripts stay. Throws SlidingWindowAsrError::invalidConfiguration,
    // ASRError::notInitialized without a recognizer, and streamAlreadyExists while the task runs.
    void startStreaming(AudioSource source = AudioSource::microphone);
    // Queues the buffer; never waits. Dropped once the input is closed.
    void streamAudio(const platform::AudioPCMBuffer& buffer);
    // A new stream of the updates from now on; the previous one is finished.
    SlidingWindowUpdatePublisher::Stream transcriptionUpdates();
    // Closes the input, waits for the remaining windows and returns the whole text. Throws the last
    // window error when no window succeeded.
    std::string finish();
    // Forgets the transcripts, the audio and the decoded tokens; streaming goes on with windows
    // counted from the audio that arrives next.
    void reset();
    // cancel(), then releases the recognizer.
    void cleanup();
    // Closes the input, stops the recognition task without waiting for it and finishes the update
    // stream.
    void cancel();

private:
    using Input = platform::AsyncStream<platform::AudioPCMBuffer>;

    SlidingWindowAsrManager(SlidingWindowAsrConfig config, std::pair<Input, Input::Continuation> input);

    void runRecognition(std::stop_token stop);
    void processWindow(SlidingWindowBuffer::Window window, const std::stop_token& stop);
    void windowFailed(const std::exception_ptr& error, std::uint64_t generation);
    void attemptErrorRecovery(const std::exception_ptr& error);
    void resetDecoderForRecovery();
    TdtDecoderState freshDecoderState() const;

    AppLogger logger_{"SlidingWindowASR"};
    AudioConverter audioConverter_;
    const SlidingWindowAsrConfig config_;
    // Read by the recognition task alone.
    Input input_;
    const Input::Continuation inputBuilder_;
    SlidingWindowUpdatePublisher updates_;

    mutable std::mutex mutex_;
    std::shared_ptr<AsrManager> asrManager_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    std::vector<int> accumulatedTokens_;
    std::vector<std::int64_t> accumulatedTokenTimestamps_;
    std::optional<std::string> lastWindowRenderedLastWord_;
    SlidingWindowBuffer buffer_;
    SlidingWindowTranscript transcript_;
    std::int64_t processedChunks_ = 0;
    std::int64_t failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting_;
    // Bumped by reset(): a window decoded across it is dropped.
    std::uint64_t generation_ = 0;
    bool recognitionRunning_ = false;
    std::exception_ptr recognitionFailure_;
    // Stops the recognition task without touching its thread object, which only the holder of
    // taskMutex_ starts or joins.
    std::stop_source taskStop_{std::nostopstate};
    std::mutex taskMutex_;
    std::jthread recognizerTask_;
};

} // namespace sonqua
