/*
 * Loads the speech models once and runs each synthesis on them. initialize and synthesize both
 * reach the models through loadedModels, which returns the stored bundle, waits for a running load
 * or starts one. mutex_ guards models_ and loading_ and is released before a load, a wait or a
 * synthesis, so isReady does not block for their duration.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Sonqua/TTS/NeuTTS/NeuTtsModels.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesizer.h"

namespace sonqua {

NeuTtsManager::NeuTtsManager(std::optional<std::filesystem::path> directory)
    : logger_("NeuTtsManager"), directory_(std::move(directory)) {}

NeuTtsManager::~NeuTtsManager() = default;

bool NeuTtsManager::isReady() const {
    const std::lock_guard lock(mutex_);
    return models_ != nullptr;
}

void NeuTtsManager::initialize(const DownloadProgressHandler& progressHandler) {
    loadedModels(progressHandler);
}

std::shared_ptr<const NeuTtsModels>
NeuTtsManager::loadedModels(const DownloadProgressHandler& progressHandler) {
    std::unique_lock lock(mutex_);
    if (models_) {
        return models_;
    }
    if (loading_) {
        // The future is copied under the lock because the loading thread resets loading_. get on
        // the copy returns the shared bundle or rethrows the load's error in each waiting call.
        const std::shared_future<std::shared_ptr<const NeuTtsModels>> pending = *loading_;
        lock.unlock();
        return pending.get();
    }
    std::promise<std::shared_ptr<const NeuTtsModels>> promise;
    loading_ = promise.get_future().share();
    lock.unlock();
    try {
        auto models = std::make_shared<const NeuTtsModels>(NeuTtsModels::load(directory_, progressHandler));
        lock.lock();
        // Both fields change under one lock. A gap between them would let another caller see
        // neither the bundle nor a running load, and start a second one.
        models_ = models;
        loading_.reset();
        lock.unlock();
        logger_.info("NeuTTS-2E models ready");
        promise.set_value(models);
        return models;
    } catch (...) {
        lock.lock();
        // Cleared before the error is published, so a waiter that tries again at once starts a new
        // load rather than joining the failed one.
        loading_.reset();
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }
}

NeuTtsManager::Audio NeuTtsManager::synthesize(std::string_view text, std::string_view speaker,
                                               std::string_view emotion, float temperature, int topK,
                                               std::uint64_t seed) {
    const NeuTtsSynthesizer synthesizer(loadedModels({}));
    NeuTtsSynthesizer::Result result =
        synthesizer.synthesize(text, speaker, emotion, temperature, topK, seed);
    // At least 1, so the division below is defined when nothing was generated. A decode of 0.9 s
    // over 300 tokens is logged as 3.0 ms/token.
    const double tokens = std::max<double>(static_cast<double>(result.generatedTokens), 1.0);
    logger_.info(fmt::format(
        "Synthesized {:.2f}s ({} codes): prefill {}ms, decode {:.1f}ms/token, codec {}ms",
        static_cast<double>(result.samples.size()) / NeuTtsConstants::sampleRate, result.codeCount,
        static_cast<long long>(result.prefillSeconds * 1000), result.decodeSeconds * 1000 / tokens,
        static_cast<long long>(result.codecSeconds * 1000)));
    return Audio{std::move(result.samples), NeuTtsConstants::sampleRate};
}

} // namespace sonqua
