/*
 * Turns a model store and a voice into the configuration of a started session. The placement picks
 * the path: one fills a key/value cache with the voice up front, the other hands the voice data to
 * a chunk generator. Either way the voice's cache position is found first, since the chunk token
 * limit is computed from it. The configuration is complete before start, because the generation
 * loop begins there.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSessionCreation.h"

#include <utility>

#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"

namespace sonqua::PocketTtsSynthesizer {

std::shared_ptr<PocketTtsSession> makeSession(const std::shared_ptr<PocketTtsModelStore>& store,
                                              const PocketTtsVoiceData& voiceData, float temperature,
                                              std::optional<std::uint64_t> seed, PocketTtsLanguage language) {
    PocketTtsModelStore& models = requireModelStore(store);
    // Branches before the key/value pipeline is read, so the stateful placement never asks the
    // store for that pipeline here.
    if (models.placement() == PocketTtsModelPlacement::aneState) {
        return makeStateSession(store, voiceData, temperature, seed, language,
                                PocketTtsConstants::maxTokensPerChunk);
    }
    PocketTtsKvPipeline pipeline = PocketTtsKvPipeline::read(models);
    MimiState mimiState = loadMimiInitialState(pipeline.languageRoot, pipeline.mimiKeys);
    std::shared_ptr<platform::MultiArray> bosEmb = createBosEmbedding(pipeline.constants->bosEmbedding);
    const std::uint64_t sessionSeed = seedOrRandom(seed);

    // The empty second argument leaves text out, so the cache ends holding the voice only and can
    // be cloned as the starting point of every chunk.
    KVCacheState voiceCache = prefillKVCache(
        voiceData, {}, pipeline.constants->bosBeforeVoice, *pipeline.condModel, pipeline.condLayerKeys,
        pipeline.condPrefillModel.get(), pipeline.condPrefillLayerKeys, pipeline.useCondPrefill);
    const int position = kvCachePosition(voiceCache);
    logger().info("Session voice prefill at position " + std::to_string(position));
    const int maxTokens = effectiveMaxTokensPerChunk(PocketTtsConstants::maxTokensPerChunk, position);

    PocketTtsSession::Configuration configuration;
    configuration.constants = pipeline.constants;
    configuration.mimiModel = pipeline.mimiModel;
    configuration.mimiKeys = pipeline.mimiKeys;
    configuration.mimiState = std::move(mimiState);
    configuration.bosEmb = std::move(bosEmb);
    configuration.temperature = temperature;
    configuration.language = language;
    configuration.maxTokensPerChunk = maxTokens;
    configuration.voiceCachePosition = position;
    configuration.seed = sessionSeed;
    // Moved last: the constants, Mimi model and Mimi keys above are copied out of pipeline, and
    // the voice position was read from voiceCache earlier.
    configuration.path = PocketTtsSession::KvPath{std::move(pipeline), std::move(voiceCache)};
    return PocketTtsSession::start(std::move(configuration));
}

// Does not look at the placement itself, so the caller must know that the store holds the stateful
// models. The voice position comes from the voice data alone, with no cache to fill.
std::shared_ptr<PocketTtsSession> makeStateSession(const std::shared_ptr<PocketTtsModelStore>& store,
                                                   const PocketTtsVoiceData& voiceData, float temperature,
                                                   std::optional<std::uint64_t> seed,
                                                   PocketTtsLanguage language, int maxTokensPerChunk) {
    PocketTtsModelStore& models = requireModelStore(store);
    std::shared_ptr<const PocketTtsConstantsBundle> constants = models.constants();
    PocketTtsStateModels stateModels = models.stateModels();
    std::shared_ptr<platform::Model> mimiModel = models.mimiDecoder();
    PocketTtsMimiKeys mimiKeys = models.mimiDecoderKeys();
    const std::filesystem::path languageRoot = models.repoDir();

    PocketTtsSession::Configuration configuration;
    // Reads mimiKeys, as the next line reads constants; both must run before those locals are
    // moved into the configuration below.
    configuration.mimiState = loadMimiInitialState(languageRoot, mimiKeys);
    configuration.bosEmb = createBosEmbedding(constants->bosEmbedding);
    configuration.seed = seedOrRandom(seed);
    configuration.voiceCachePosition = voiceCachePosition(voiceData);
    // Needs voiceCachePosition, so that field has to be set first.
    configuration.maxTokensPerChunk =
        effectiveMaxTokensPerChunk(maxTokensPerChunk, configuration.voiceCachePosition);
    configuration.constants = std::move(constants);
    configuration.mimiModel = std::move(mimiModel);
    configuration.mimiKeys = std::move(mimiKeys);
    configuration.temperature = temperature;
    configuration.language = language;
    // The generator receives the voice data itself, as conditioning on this path is left to chunk
    // generation.
    configuration.path = PocketTtsStateChunkGenerator(std::move(stateModels), voiceData, language);
    return PocketTtsSession::start(std::move(configuration));
}

} // namespace sonqua::PocketTtsSynthesizer
