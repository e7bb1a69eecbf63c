/*
 * Keeps one loaded model bundle behind a mutex and runs each synthesis on it. Loading happens on
 * the first call that finds no bundle, and the finished bundle is published in one short locked
 * step. A synthesis takes its own shared reference, so it does not depend on what other threads do
 * to the manager meanwhile.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxManager.h"

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxSynthesizer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTimingLine.h"

namespace sonqua {

namespace {

const AppLogger& managerLogger() {
    static const AppLogger instance("ChatterboxManager");
    return instance;
}

} // namespace

// The returned copy shares ownership: a bundle replaced by an overlapping initialize() stays alive
// until the last synthesis using it ends.
std::shared_ptr<const ChatterboxModels> ChatterboxManager::loadedModels() const {
    const std::lock_guard lock(mutex_);
    return models_;
}

void ChatterboxManager::initialize(const DownloadProgressHandler& progressHandler) {
    if (loadedModels()) {
        return;
    }
    // Runs without the lock. If loading throws, the assignment below is not reached and the stored
    // pointer keeps its value.
    auto models =
        std::make_shared<const ChatterboxModels>(ChatterboxModels::load(std::nullopt, progressHandler));
    {
        const std::lock_guard lock(mutex_);
        models_ = std::move(models);
    }
    managerLogger().info("Chatterbox Multilingual models ready");
}

ChatterboxManager::Audio ChatterboxManager::synthesize(std::string_view text, std::string_view language,
                                                       float cfgWeight, float temperature,
                                                       float repetitionPenalty, float minP, float topP,
                                                       std::uint64_t seed) {
    if (!loadedModels()) {
        initialize();
    }
    // Read again, because initialize() stores the bundle in the member and returns nothing. The
    // local pointer must outlive the synthesizer, which is built from a plain reference to the
    // bundle.
    const std::shared_ptr<const ChatterboxModels> models = loadedModels();
    if (!models) {
        throw ChatterboxError::processingFailed("models unavailable");
    }
    ChatterboxSynthesizer::Result result = ChatterboxSynthesizer(*models).synthesize(
        text, language, cfgWeight, temperature, repetitionPenalty, minP, topP, seed);
    // The sample count has to be read here, before the return statement moves the samples out.
    managerLogger().info(chatterboxTimingLine({.sampleCount = result.samples.size(),
                                               .speechTokenCount = result.speechTokenCount,
                                               .prefillSeconds = result.prefillSeconds,
                                               .decodeSeconds = result.decodeSeconds,
                                               .decodeSteps = result.decodeSteps,
                                               .flowSeconds = result.flowSeconds,
                                               .vocoderSeconds = result.vocoderSeconds}));
    return {std::move(result.samples), ChatterboxConstants::sampleRate};
}

} // namespace sonqua
