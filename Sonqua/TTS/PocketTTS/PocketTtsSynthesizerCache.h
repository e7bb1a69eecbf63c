#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCacheSnapshot.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

// The FlowLM key/value cache passed in and out of the conditioning and FlowLM step models, and the
// conditioning prefill that fills it with the voice and the text before generation. Errors are
// PocketTTSError processingFailed; errors of the model runtime pass through unchanged.
namespace sonqua::PocketTtsSynthesizer {

// One layer's arrays in each list, in layer order. Copies share the arrays; after each model call the
// model's output arrays (float32 or float16) replace them.
struct KVCacheState {
    // Combined layout: keys and values, [2, 1, 512, 16, 64]. Split layout: keys, [1, 512, 16, 64].
    std::vector<std::shared_ptr<platform::MultiArray>> caches;
    // Split layout only: values, [1, 512, 16, 64].
    std::optional<std::vector<std::shared_ptr<platform::MultiArray>>> vCaches;
    // [1]: the positions written, which is where the next token goes.
    std::vector<std::shared_ptr<platform::MultiArray>> positions;
};

// Zero caches and counters.
KVCacheState emptyKVCacheState(int layers, bool splitKV);
// The snapshot's S positions of keys and values at the start of each layer's cache, its offsets as the
// counters. Throws for another layer count, S above 512 or a layer not of S × 2048 values.
KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers, bool splitKV);
// Every array copied.
KVCacheState cloneKVCacheState(const KVCacheState& state);

// The position every layer's counter holds, truncated toward zero. Throws without counters, for
// layers that disagree, and for a counter that is not finite or outside the 32-bit range.
int kvCachePosition(const KVCacheState& state);
// A counter's value as a position, truncated toward zero. Throws for a value that is not finite or lies
// outside the 32-bit range instead of converting it.
int positionFromCounter(double value);
// Throws unless 0 ≤ current ≤ 512 and 0 ≤ additional ≤ 512 − current.
void validateKVCacheCapacity(int currentPosition, int additionalPositions);

// [1, 1, dim] float32 of the values from `offset`. Throws when the list holds fewer.
std::shared_ptr<platform::MultiArray> createConditioningToken(const std::vector<float>& values,
                                                              std::size_t offset, std::size_t dim);
// "cache" + i and "position" + i, or "k_cache" + i, "v_cache" + i and "position" + i for a split state.
void addCacheInputs(platform::DictionaryFeatureProvider& inputs, const KVCacheState& state, int layers);
// The outputs the keys name, layer by layer, into the state; a missing one throws, leaving the
// layers before it replaced.
void extractCacheOutputs(const platform::FeatureProvider& outputs, KVCacheState& state,
                         const PocketTtsLayerKeys& layerKeys, std::string_view modelLabel);

// One token of 1024 values from `offset` through the cond_step model.
void runCondStep(const std::vector<float>& values, std::size_t offset, KVCacheState& state,
                 const platform::Model& model, const PocketTtsLayerKeys& layerKeys);
// The tokens of the flat list (token t at values t × 1024 …) in batches of up to 256 through the
// cond_prefill model; values the list lacks are zeros.
void runCondPrefill(const std::vector<float>& flatConditioning, int tokenCount, KVCacheState& state,
                    const platform::Model& model, const PocketTtsLayerKeys& layerKeys);
// The cache conditioned on the voice (its snapshot, or BOS-before-voice and its prompt frames) and
// then on the text rows, one token a call or batched when asked and a batch model is given.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice,
                            const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice,
                            const platform::Model& model, const PocketTtsLayerKeys& layerKeys,
                            const platform::Model* prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill);

} // namespace sonqua::PocketTtsSynthesizer
