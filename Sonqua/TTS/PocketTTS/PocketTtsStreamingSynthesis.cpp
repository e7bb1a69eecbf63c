/*
 * Starts a synthesis and returns a stream of audio frames. On the stateful placement the text goes
 * to a session whose frames are returned. Otherwise the text is split up front, and a generator on
 * a detached task prefills a cache for each chunk, generates its frames and yields them. Whatever
 * ends that stream asks the task to stop, and the generator finishes the stream on success, stop
 * and failure alike.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStreamingSynthesis.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsGenerationTask.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsKvPipeline.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSessionCreation.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

// One streaming call's generation: owned by its task and gone with it.
class StreamingGenerator {
public:
    StreamingGenerator(PocketTtsKvPipeline pipeline, PocketTtsVoiceData voice, std::vector<TextChunk> chunks,
                       MimiState mimiState, std::shared_ptr<platform::MultiArray> bosEmb, std::uint64_t seed,
                       float temperature, PocketTtsLanguage language)
        : pipeline_(std::move(pipeline)), voice_(std::move(voice)), chunks_(std::move(chunks)),
          mimiState_(std::move(mimiState)), bosEmb_(std::move(bosEmb)), rng_(seed), temperature_(temperature),
          language_(language) {}

    // A failure reaches the consumer as the stream's error and does not leave the task. A
    // requested stop returns normally from the chunks and so finishes the stream without an error.
    void generate(const AudioFrameStream::Continuation& continuation, std::stop_token stop) {
        try {
            generateChunks(continuation, stop);
        } catch (...) {
            // The exception has to be captured inside the handler, since outside it there is no
            // current exception.
            continuation.finish(std::current_exception());
            return;
        }
        continuation.finish();
    }

private:
    void generateChunks(const AudioFrameStream::Continuation& continuation, std::stop_token stop) {
        const PocketTtsConstantsBundle& constants = *pipeline_.constants;
        const auto chunkCount = static_cast<int>(chunks_.size());
        for (int index = 0; index < chunkCount; ++index) {
            const TextChunk& chunk = chunks_[static_cast<std::size_t>(index)];
            const auto [normalized, framesAfterEos] =
                normalizeText(chunk.text, chunk.isMidSentence, language_);
            // Counted from one for the log only; the yielded frames carry the index counted from
            // zero.
            const std::string number = std::to_string(index + 1);
            logger().info("Stream chunk " + number + "/" + std::to_string(chunkCount) + ": '<private>'");
            const std::vector<std::vector<float>> embeddings =
                embedTokens(constants.tokenizer.encode(normalized), constants);
            // Each chunk gets a new cache filled with the voice and its own text, so no text
            // carries over from the chunk before. Only the decoder state and the random generator
            // are shared between chunks.
            KVCacheState state = prefillKVCache(
                voice_, embeddings, constants.bosBeforeVoice, *pipeline_.condModel, pipeline_.condLayerKeys,
                pipeline_.condPrefillModel.get(), pipeline_.condPrefillLayerKeys, pipeline_.useCondPrefill);
            // Starts from the position after the prefill, so the voice and the text already count
            // against the chunk's budget.
            PocketTtsChunkBudget budget(kvCachePosition(state), estimateMaxFrames(chunk.text),
                                        framesAfterEos);
            pipeline_.generateFrames(
                state, budget, bosEmb_, temperature_, mimiState_, rng_, stop,
                [&](int step) {
                    logger().info("Stream chunk " + number + " EOS at step " + std::to_string(step));
                },
                [&](std::vector<float> samples, int step) {
                    continuation.yield(AudioFrame{std::move(samples), step, index, chunkCount, std::nullopt});
                });
            // Frame generation is handed the same stop token and may return early; without this
            // test the next chunk would still be embedded and prefilled.
            if (stop.stop_requested()) {
                return;
            }
        }
    }

    PocketTtsKvPipeline pipeline_;
    PocketTtsVoiceData voice_;
    std::vector<TextChunk> chunks_;
    // Starts as the loaded initial state and is handed to the frame generation of each chunk in
    // turn, without being reloaded in between.
    MimiState mimiState_;
    std::shared_ptr<platform::MultiArray> bosEmb_;
    SeededRNG rng_;
    float temperature_;
    PocketTtsLanguage language_;
};

AudioFrameStream makeStream(std::shared_ptr<StreamingGenerator> generator) {
    auto [stream, continuation] = AudioFrameStream::makeStream();
    // The reference is weak so that the termination handler does not keep the task alive, and with
    // it the generator and its models. The task holds its own copy of the continuation.
    const std::weak_ptr<platform::Task> task =
        startDetachedGenerationTask([generator = std::move(generator), continuation](std::stop_token stop) {
            generator->generate(continuation, std::move(stop));
        });
    // Whatever ends the stream only asks the generation to stop: this may run on its own thread.
    continuation.onTermination([task](platform::TerminationReason) {
        // If the task is already gone, the lock gives null and there is nothing to cancel.
        if (const std::shared_ptr<platform::Task> running = task.lock()) {
            running->cancel();
        }
    });
    // A structured binding is not moved implicitly on return, so the move has to be written out.
    return std::move(stream);
}

} // namespace

AudioFrameStream synthesizeStreaming(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                                     const PocketTtsVoiceData& voiceData, float temperature,
                                     std::optional<std::uint64_t> seed, int maxTokensPerChunk,
                                     PocketTtsLanguage language) {
    PocketTtsModelStore& models = requireModelStore(store);
    logger().info("PocketTTS streaming synthesis with custom voice: '<private>'");
    // The voice takes up cache positions ahead of any text, so its position goes into both the
    // chunk size and the splitting.
    const std::int64_t position = voiceCachePosition(voiceData);
    const int chunkSize = effectiveMaxTokensPerChunk(maxTokensPerChunk, position);
    if (models.placement() == PocketTtsModelPlacement::aneState) {
        std::shared_ptr<PocketTtsSession> session =
            makeStateSession(store, voiceData, temperature, seed, language, chunkSize);
        // The whole text is queued at once and the session's input closed right after, as this
        // call adds no more text.
        session->enqueue(std::string(text));
        session->finish();
        return std::move(session->frames());
    }
    const std::shared_ptr<const PocketTtsConstantsBundle> constants = models.constants();
    std::vector<TextChunk> chunks = chunkTextWithMetadata(
        text, constants->tokenizer, chunkSize,
        std::min(chunkSize, PocketTtsConstants::preferredTokensPerChunk), position, language);
    PocketTtsKvPipeline pipeline = PocketTtsKvPipeline::read(models);
    // This and the BOS embedding read from the pipeline, so they have to come before it is moved
    // into the generator below.
    MimiState mimiState = loadMimiInitialState(pipeline.languageRoot, pipeline.mimiKeys);
    std::shared_ptr<platform::MultiArray> bosEmb = createBosEmbedding(pipeline.constants->bosEmbedding);
    // The generator runs on after this call returns, so it takes its own copy of the voice and
    // owns everything else it is given.
    return makeStream(std::make_shared<StreamingGenerator>(std::move(pipeline), voiceData, std::move(chunks),
                                                           std::move(mimiState), std::move(bosEmb),
                                                           seedOrRandom(seed), temperature, language));
}

// Looks the voice up by name in the store and hands over to the overload above. The local pointer
// holds the voice data for the length of that call.
AudioFrameStream synthesizeStreaming(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                                     std::string_view voice, float temperature,
                                     std::optional<std::uint64_t> seed, int maxTokensPerChunk,
                                     PocketTtsLanguage language) {
    const std::shared_ptr<const PocketTtsVoiceData> voiceData =
        requireModelStore(store).voiceData(std::string(voice));
    return synthesizeStreaming(store, text, *voiceData, temperature, seed, maxTokensPerChunk, language);
}

} // namespace sonqua::PocketTtsSynthesizer
