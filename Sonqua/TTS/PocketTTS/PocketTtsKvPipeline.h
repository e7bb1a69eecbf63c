#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Numerics/SeededRNG.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsChunkBudget.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"

namespace sonqua {

class PocketTtsModelStore;

// What the key/value-cache placements generate with, taken from the model store once per stream or
// session and then shared read-only, and the frame loop of one chunk over a conditioned cache.
struct PocketTtsKvPipeline {
    std::shared_ptr<const PocketTtsConstantsBundle> constants;
    std::shared_ptr<platform::Model> condModel;
    // The batch conditioning model, or condModel when the store has no batch model and keys.
    std::shared_ptr<platform::Model> condPrefillModel;
    bool useCondPrefill = false;
    std::shared_ptr<platform::Model> stepModel;
    std::shared_ptr<platform::Model> flowModel;
    std::shared_ptr<platform::Model> mimiModel;
    PocketTtsLayerKeys condLayerKeys;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys;
    PocketTtsLayerKeys flowlmLayerKeys;
    PocketTtsMimiKeys mimiKeys;
    std::filesystem::path languageRoot;

    // Reads the constants, the four models, the conditioning keys, the batch choice, the FlowLM and Mimi
    // keys and the pack folder, in that order; the first missing one fails with its modelNotFound.
    static PocketTtsKvPipeline read(const PocketTtsModelStore& store);

    // Called for each frame with its samples and step; must not throw.
    using FrameSink = std::function<void(std::vector<float> samples, int step)>;

    // The frames of one chunk from a cache conditioned on the voice and the text, within `budget`: the
    // first sequence is the BOS embedding for split-cache models and NaNs otherwise; `stop` is looked at
    // before every step. `onEndOfSpeech` hears the first end of speech. Throws the steps' errors, and the
    // budget's capacity error unless stopped.
    void generateFrames(PocketTtsSynthesizer::KVCacheState& state, PocketTtsChunkBudget& budget,
                        const std::shared_ptr<platform::MultiArray>& bosEmb, float temperature,
                        PocketTtsSynthesizer::MimiState& mimiState, SeededRNG& rng, std::stop_token stop,
                        const std::function<void(int step)>& onEndOfSpeech, const FrameSink& deliver) const;
};

} // namespace sonqua
