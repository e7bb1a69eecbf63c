#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Numerics/SeededRNG.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsAudioFrame.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsKvPipeline.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateChunkGenerator.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"

namespace sonqua {

// Speaks text that arrives piece by piece, with one voice, temperature and seed, as one stream of frames.
// Every text enqueued that is not blank is one utterance, chunked on its own and spoken in order. The
// generation loop runs on a task of its own, which keeps the session alive until it returns; only the
// Mimi state and the random generator carry over from chunk to chunk.
//
// enqueue and finish never block. cancel stops the loop at its next check point (before a text, a chunk
// or a step) and waits for it, except on the loop's own thread. Ending `frames` from the reading side
// cancels the session on a thread of its own. Errors of a chunk end `frames` with that error;
// cancellation ends it normally.
class PocketTtsSession : public std::enable_shared_from_this<PocketTtsSession> {
public:
    // The key/value-cache path: the models and a cache holding only the voice, copied for every chunk.
    struct KvPath {
        PocketTtsKvPipeline pipeline;
        PocketTtsSynthesizer::KVCacheState voiceKVSnapshot;
    };
    struct Configuration {
        std::variant<KvPath, PocketTtsStateChunkGenerator> path;
        std::shared_ptr<const PocketTtsConstantsBundle> constants;
        std::shared_ptr<platform::Model> mimiModel;
        PocketTtsMimiKeys mimiKeys;
        PocketTtsSynthesizer::MimiState mimiState;
        std::shared_ptr<platform::MultiArray> bosEmb;
        float temperature = 0;
        PocketTtsLanguage language = PocketTtsLanguage::english;
        int maxTokensPerChunk = 0;
        std::int64_t voiceCachePosition = 0;
        std::uint64_t seed = 0;
    };

    // A started session.
    static std::shared_ptr<PocketTtsSession> start(Configuration configuration);
    ~PocketTtsSession();
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    // The one consumer's stream; it may be moved out.
    PocketTtsSynthesizer::AudioFrameStream& frames() { return frames_; }
    // Queues the text; dropped once the queue is closed.
    void enqueue(std::string text);
    // Closes the queue: what is queued is still spoken, then `frames` ends.
    void finish();
    void cancel();

private:
    using TextQueue =
        std::pair<platform::AsyncStream<std::string>, platform::AsyncStream<std::string>::Continuation>;
    using FrameQueue = std::pair<PocketTtsSynthesizer::AudioFrameStream,
                                 PocketTtsSynthesizer::AudioFrameStream::Continuation>;

    explicit PocketTtsSession(Configuration configuration);
    PocketTtsSession(Configuration configuration, TextQueue text, FrameQueue frames);

    void launch();
    void generateLoop(std::stop_token stop);
    void generateChunk(const std::string& text, bool isMidSentence, int chunkIndex, int chunkCount,
                       int utteranceIndex, std::stop_token stop);
    void generateKvChunk(const KvPath& path, const std::string& text, bool isMidSentence, int chunkIndex,
                         const PocketTtsKvPipeline::FrameSink& deliver, std::stop_token stop);

    const AppLogger logger_;
    Configuration configuration_;
    SeededRNG rng_;
    platform::AsyncStream<std::string> textStream_;
    platform::AsyncStream<std::string>::Continuation textContinuation_;
    PocketTtsSynthesizer::AudioFrameStream frames_;
    PocketTtsSynthesizer::AudioFrameStream::Continuation frameContinuation_;

    std::mutex taskMutex_;
    std::shared_ptr<platform::Task> generationTask_;
};

} // namespace sonqua
