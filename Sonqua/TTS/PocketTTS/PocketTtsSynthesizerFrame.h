#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Numerics/SeededRNG.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"

// The per-frame steps of PocketTTS: the FlowLM step over the key/value cache, flow decoding of its
// output into a 32-value latent with seeded noise, and the Mimi decoder that turns a latent into 1920
// samples while carrying its streaming state. Errors are PocketTTSError processingFailed; errors of
// the model runtime and of file reads pass through unchanged.
namespace sonqua::PocketTtsSynthesizer {

// The Mimi decoder's streaming state of one audio stream, by state input name.
struct MimiState {
    std::map<std::string, std::shared_ptr<platform::MultiArray>> tensors;
};

struct FlowLMStepResult {
    std::shared_ptr<platform::MultiArray> transformerOut;
    float eosLogit = 0;
};

// One transformer step: advances the cache by one position. A combined-layout model also gets "bos_emb".
FlowLMStepResult runFlowLMStep(const std::shared_ptr<platform::MultiArray>& sequence,
                               const std::shared_ptr<platform::MultiArray>& bosEmb, KVCacheState& state,
                               const platform::Model& model, const PocketTtsLayerKeys& layerKeys);

// [1, dim] float32 of the source's first dim values. Throws when it holds fewer.
std::shared_ptr<platform::MultiArray> reshapeToFlat(const platform::MultiArray& source, std::size_t dim);

// The flow decoder's 32 noise values: per value two draws in 0…2^24 from the generator, a Box-Muller
// normal in single precision, scaled by sqrt(temperature). Always draws at least 64 times.
std::vector<float> flowNoise(SeededRNG& rng, float temperature);

// The 32-value latent of the transformer output: noise first (the generator advances even when the
// call then fails), then one prediction of the fused flow decoder ("latent_final", or its only output).
std::vector<float> flowDecode(const platform::MultiArray& transformerOut, float temperature,
                              const platform::Model& model, SeededRNG& rng);

// The initial state from constants_bin/mimi_init_state/<input>.bin of the pack: zeros where a file is
// missing or not exactly the tensor's size. Throws for a state name that is not a plain file name.
MimiState loadMimiInitialState(const std::filesystem::path& packFolder, const PocketTtsMimiKeys& mimiKeys);

// The first count values widened to float32. Throws when the array holds fewer.
std::vector<float> readFloatArray(const platform::MultiArray& array, std::size_t count);

// One frame of 1920 samples from a 32-value latent; the state outputs become the next state inputs.
std::vector<float> runMimiDecoder(const std::vector<float>& latent, MimiState& state,
                                  const platform::Model& model, const PocketTtsMimiKeys& mimiKeys);

} // namespace sonqua::PocketTtsSynthesizer
