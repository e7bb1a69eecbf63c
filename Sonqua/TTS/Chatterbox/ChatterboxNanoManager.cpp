/*
 * Serves Nano syntheses from one shared bundle, loaded on first use for the capacity chosen at
 * construction. The mutex guards only the pointer to that bundle: callers copy it out under the
 * lock and then work on their copy. Every successful synthesis also logs one timing line.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoManager.h"

#include <string>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoSynthesizer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxTimingLine.h"

namespace sonqua {

namespace {

const AppLogger& nanoManagerLogger() {
    static const AppLogger instance("ChatterboxNanoManager");
    return instance;
}

} // namespace

// Copying the pointer under the lock is needed because another thread may be assigning it in
// initialize().
std::shared_ptr<const ChatterboxNanoModels> ChatterboxNanoManager::loadedModels() const {
    const std::lock_guard lock(mutex_);
    return models_;
}

void ChatterboxNanoManager::initialize(const DownloadProgressHandler& progressHandler) {
    if (loadedModels()) {
        return;
    }
    // The capacity is a const member, so a stored bundle matches it and never has to be reloaded
    // for another one.
    auto models = std::make_shared<const ChatterboxNanoModels>(
        ChatterboxNanoModels::load(std::nullopt, outputCapacity_, progressHandler));
    {
        // The inner block ends the lock before the log call. A second overlapping load replaces
        // the pointer here, while syntheses already running keep the earlier bundle through their
        // own copies.
        const std::lock_guard lock(mutex_);
        models_ = std::move(models);
    }
    nanoManagerLogger().info("Chatterbox Nano models ready (" + std::string(outputCapacity_.rawValue()) +
                             " capacity)");
}

ChatterboxNanoManager::Audio ChatterboxNanoManager::synthesize(std::string_view text, float temperature,
                                                               int topK, float topP, float repetitionPenalty,
                                                               std::uint64_t seed) {
    // A first call without an earlier initialize() blocks for the whole load, with no progress
    // handler. Call initialize() beforehand to receive progress.
    if (!loadedModels()) {
        initialize();
    }
    const std::shared_ptr<const ChatterboxNanoModels> models = loadedModels();
    // Guards the dereference below, since the pointer is read again in a separate locked step.
    if (!models) {
        throw ChatterboxError::processingFailed("models unavailable");
    }
    ChatterboxNanoSynthesizer::Result result =
        ChatterboxNanoSynthesizer(*models).synthesize(text, temperature, topK, topP, repetitionPenalty, seed);
    nanoManagerLogger().info(chatterboxTimingLine({.sampleCount = result.samples.size(),
                                                   .speechTokenCount = result.speechTokenCount,
                                                   .prefillSeconds = result.prefillSeconds,
                                                   .decodeSeconds = result.decodeSeconds,
                                                   .decodeSteps = result.decodeSteps,
                                                   .flowSeconds = result.flowSeconds,
                                                   .vocoderSeconds = result.vocoderSeconds}));
    // The samples are moved rather than copied, so the result must not be read after this point.
    return {std::move(result.samples), ChatterboxNanoConstants::sampleRate};
}

} // namespace sonqua
