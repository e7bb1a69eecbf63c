#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "Sonqua/ASR/Models/AsrModels.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"
#include "Sonqua/ASR/Streaming/StreamingAsrManager.h"
#include "Sonqua/ASR/Streaming/StreamingModelVariant.h"
#include "Sonqua/Audio/AudioSource.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// One recognizer per audio source over one TDT model set loaded once: a sliding-window stream per
// source, and separately a streaming engine of any family per source.
//
// Thread-safe; no lock is held while models load or a stream starts. Creation is serialised per
// source: a second createStream (or createEngine) for a source whose stream (or engine) is being
// created waits for it and returns the same one, or fails with the same error.
class SlidingWindowAsrSession {
public:
    using Streams = std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>>;

    SlidingWindowAsrSession();
    SlidingWindowAsrSession(const SlidingWindowAsrSession&) = delete;
    SlidingWindowAsrSession& operator=(const SlidingWindowAsrSession&) = delete;

    // Downloads the v3 model set (int8 encoder) into its cache folder when missing and loads it, once.
    void loadModels();
    // The source's stream, started; an existing one is returned as it is and `config` ignored.
    // Throws the model hub's and the stream's errors; nothing is registered then.
    std::shared_ptr<SlidingWindowAsrManager>
    createStream(AudioSource source, SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    // The caller owns the stream from then on; it is neither cancelled nor cleaned up.
    void removeStream(AudioSource source);
    Streams activeStreams() const;

    // The source's engine with its models loaded; an existing one is returned as it is.
    std::shared_ptr<StreamingAsrManager> createEngine(StreamingModelVariant variant, AudioSource source);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    void removeEngine(AudioSource source);

    // Cancels every stream, resets every engine and forgets them and the models; the session can be
    // used again.
    void cleanup();

private:
    template <class T> struct Registry {
        std::map<AudioSource, std::shared_ptr<T>> entries;
        std::map<AudioSource, std::shared_future<std::shared_ptr<T>>> pending;
    };
    // `noun` is "stream" or "engine".
    template <class T, class Create>
    std::shared_ptr<T> createOnce(Registry<T>& registry, AudioSource source, std::string_view noun,
                                  Create create);

    AppLogger logger_{"SlidingWindowSession"};
    // Held through a model load, so that one load serves every waiting stream.
    std::mutex loadMutex_;
    mutable std::mutex mutex_;
    std::optional<AsrModels> loadedModels_;
    Registry<SlidingWindowAsrManager> streams_;
    Registry<StreamingAsrManager> engines_;
};

} // namespace sonqua
