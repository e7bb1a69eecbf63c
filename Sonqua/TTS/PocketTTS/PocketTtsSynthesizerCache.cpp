/*
 * Builds a per-layer key/value cache and runs conditioning tokens through a model to fill it.
 * prefillKVCache is the main path: it starts from a voice snapshot or from zeros, feeds the voice
 * prompt if there is no snapshot, then feeds the text. Each model call takes the state's arrays as
 * inputs and puts the model's output arrays in their place, so calls on one state must run in
 * order, each continuing from the position the last one left. Whether vCaches is set decides
 * between the split and combined layouts throughout.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Platform/ML/MultiArrayCopy.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// Cache arrays are shaped [.., capacity, 16, 64], and 16 × 64 = 1024 is one token's width, so
// position p of a half starts at float p × tokenWidth.
constexpr auto capacity = static_cast<std::size_t>(PocketTtsConstants::kvCacheMaxLen);
constexpr auto tokenWidth = static_cast<std::size_t>(PocketTtsConstants::transformerDim);
constexpr auto batchTokens = static_cast<std::size_t>(PocketTtsConstants::condPrefillMaxTokens);
// Where the values half of a combined cache begins.
constexpr std::size_t combinedValuesOffset = capacity * tokenWidth;

PocketTTSError failure(const std::string& message) {
    return PocketTTSError::processingFailedError(message);
}

// The models take numbers as one-element float32 arrays; float32 holds whole numbers up to 2^24
// exactly, far above the 512 positions of a cache.
std::shared_ptr<MultiArray> counter(double value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::float32);
    array->data<float>()[0] = static_cast<float>(value);
    return array;
}

// A layer's zeroed cache arrays: one combined, or keys and values.
void appendEmptyLayer(KVCacheState& state, bool splitKV) {
    // A split state must come from emptyLayout(true), since the push into vCaches needs the
    // optional to be set already.
    if (splitKV) {
        state.caches.push_back(MultiArray::make({1, capacity, 16, 64}, MultiArrayDataType::float32));
        state.vCaches->push_back(MultiArray::make({1, capacity, 16, 64}, MultiArrayDataType::float32));
    } else {
        state.caches.push_back(MultiArray::make({2, 1, capacity, 16, 64}, MultiArrayDataType::float32));
    }
}

// Setting vCaches even while it is empty marks the state as split, so the layout is known for a
// state of zero layers too.
KVCacheState emptyLayout(bool splitKV) {
    KVCacheState state;
    if (splitKV) {
        state.vCaches.emplace();
    }
    return state;
}

std::shared_ptr<MultiArray> requiredOutput(const platform::FeatureProvider& outputs, const std::string& name,
                                           std::string_view label, std::string_view what) {
    std::shared_ptr<MultiArray> array = outputs.multiArray(name);
    if (!array) {
        throw failure("Missing " + std::string(label) + " " + std::string(what) + " output: " + name);
    }
    return array;
}

// Counts are in floats and no bounds are checked here: each caller has to prove both ranges first,
// and the destination must be float32.
void copyFloats(const std::vector<float>& values, std::size_t from, std::size_t count,
                MultiArray& destination, std::size_t to) {
    std::memcpy(destination.data<float>() + to, values.data() + from, count * sizeof(float));
}

// A text embedding row is one whole conditioning token.
void requireWholeRow(const std::vector<float>& row, std::size_t index) {
    if (row.size() < tokenWidth) {
        throw failure("PocketTTS text embedding row " + std::to_string(index) + " holds " +
                      std::to_string(row.size()) + " values, fewer than " + std::to_string(tokenWidth));
    }
}

} // namespace

KVCacheState emptyKVCacheState(int layers, bool splitKV) {
    KVCacheState state = emptyLayout(splitKV);
    for (int layer = 0; layer < layers; ++layer) {
        appendEmptyLayer(state, splitKV);
        state.positions.push_back(counter(0));
    }
    return state;
}

KVCacheState kvCacheStateFromSnapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers, bool splitKV) {
    // The clamp keeps a negative layer count from turning into a huge unsigned number; it then
    // matches only a snapshot without layers.
    if (snapshot.layers.size() != static_cast<std::size_t>(std::max(layers, 0))) {
        throw failure("voice snapshot layer count " + std::to_string(snapshot.layers.size()) +
                      " != model layer count " + std::to_string(layers));
    }
    const std::int64_t positions = snapshot.cacheSeqLen;
    // This bound has to hold before any copying, because a longer snapshot would run past the end
    // of the keys, or in the combined layout from keys into values.
    if (positions > static_cast<std::int64_t>(capacity)) {
        throw failure("voice snapshot seqLen " + std::to_string(positions) + " exceeds model capacity " +
                      std::to_string(capacity));
    }
    // A negative length would make every layer's expected size negative; no layer can hold it.
    const std::int64_t halfValues = positions * static_cast<std::int64_t>(tokenWidth);
    KVCacheState state = emptyLayout(splitKV);
    for (std::size_t layer = 0; layer < snapshot.layers.size(); ++layer) {
        const PocketTtsVoiceCacheSnapshot::LayerCache& stored = snapshot.layers[layer];
        // The stored list is all keys followed by all values. With 100 positions a half is 100 ×
        // 1024 = 102400 floats, so the layer must hold exactly 204800. The sign is tested first so
        // that the cast to unsigned is never reached with a negative number.
        if (halfValues < 0 || stored.cache.size() != static_cast<std::size_t>(2 * halfValues)) {
            throw failure("voice snapshot layer " + std::to_string(layer) + " has " +
                          std::to_string(stored.cache.size()) + " floats, expected " +
                          std::to_string(2 * halfValues));
        }
        const auto half = static_cast<std::size_t>(halfValues);
        appendEmptyLayer(state, splitKV);
        // Positions after the snapshot's last one keep the zeros the layer was made with.
        copyFloats(stored.cache, 0, half, *state.caches.back(), 0);
        if (splitKV) {
            copyFloats(stored.cache, half, half, *state.vCaches->back(), 0);
        } else {
            // Source and destination offsets differ: for 100 positions the values start at float
            // 102400 of the snapshot but at 512 × 1024 = 524288 of the cache, whose halves are
            // always full length.
            copyFloats(stored.cache, half, half, *state.caches.back(), combinedValuesOffset);
        }
        // The counter is the layer's own offset, not cacheSeqLen; layers that disagree are
        // rejected later, when kvCachePosition reads them.
        state.positions.push_back(counter(static_cast<double>(stored.offset)));
    }
    return state;
}

// Plain copies of a state share their arrays, so a caller that wants to reuse a prefilled cache
// needs this to keep the two independent.
KVCacheState cloneKVCacheState(const KVCacheState& state) {
    const auto cloneAll = [](const std::vector<std::shared_ptr<MultiArray>>& arrays) {
        std::vector<std::shared_ptr<MultiArray>> clones;
        clones.reserve(arrays.size());
        for (const std::shared_ptr<MultiArray>& array : arrays) {
            clones.push_back(platform::cloneMultiArray(*array));
        }
        return clones;
    };
    KVCacheState clone;
    clone.caches = cloneAll(state.caches);
    if (state.vCaches) {
        clone.vCaches = cloneAll(*state.vCaches);
    }
    clone.positions = cloneAll(state.positions);
    return clone;
}

int positionFromCounter(double value) {
    // Truncating before the range test lets 2147483647.5 through as 2147483647. NaN and infinity
    // survive trunc and fail isfinite. The test must precede the cast, because converting an
    // out-of-range double to int is undefined.
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole < -2147483648.0 || whole > 2147483647.0) {
        throw failure("PocketTTS KV cache position counter is not a valid position");
    }
    return static_cast<int>(whole);
}

int kvCachePosition(const KVCacheState& state) {
    if (state.positions.empty()) {
        throw failure("PocketTTS KV cache state has no position counters");
    }
    // Reading through number() rather than data<float>() matters here, as a model may have
    // replaced the counter with a float16 array.
    const int position = positionFromCounter(state.positions.front()->number(0));
    for (std::size_t layer = 1; layer < state.positions.size(); ++layer) {
        if (positionFromCounter(state.positions[layer]->number(0)) != position) {
            throw failure("PocketTTS KV cache layer positions are inconsistent");
        }
    }
    return position;
}

void validateKVCacheCapacity(int currentPosition, int additionalPositions) {
    const int limit = PocketTtsConstants::kvCacheMaxLen;
    // The limit minus the position is compared, not the sum of the two, so a huge request can't
    // overflow; the earlier tests keep that difference within 0 to 512. At position 500, 12 more
    // are accepted and 13 throw.
    if (currentPosition >= 0 && currentPosition <= limit && additionalPositions >= 0 &&
        additionalPositions <= limit - currentPosition) {
        return;
    }
    throw failure("PocketTTS KV cache capacity exceeded: position " + std::to_string(currentPosition) + ", " +
                  "requested " + std::to_string(additionalPositions) + " additional position(s), capacity " +
                  std::to_string(limit));
}

std::shared_ptr<MultiArray> createConditioningToken(const std::vector<float>& values, std::size_t offset,
                                                    std::size_t dim) {
    // Testing the offset first keeps the unsigned subtraction from wrapping when the offset lies
    // past the end.
    if (offset > values.size() || values.size() - offset < dim) {
        throw failure("PocketTTS conditioning token at " + std::to_string(offset) + " needs " +
                      std::to_string(dim) + " values of a list of " + std::to_string(values.size()));
    }
    auto token = MultiArray::make({1, 1, dim}, MultiArrayDataType::float32);
    copyFloats(values, offset, dim, *token, 0);
    return token;
}

// Indexing is unchecked: the state must hold at least this many layers in each of its lists. The
// feature names have to match the model's input names exactly.
void addCacheInputs(platform::DictionaryFeatureProvider& inputs, const KVCacheState& state, int layers) {
    for (int layer = 0; layer < layers; ++layer) {
        const auto index = static_cast<std::size_t>(layer);
        const std::string suffix = std::to_string(layer);
        if (state.vCaches) {
            inputs.set("k_cache" + suffix, platform::FeatureValue(state.caches[index]));
            inputs.set("v_cache" + suffix, platform::FeatureValue((*state.vCaches)[index]));
        } else {
            inputs.set("cache" + suffix, platform::FeatureValue(state.caches[index]));
        }
        inputs.set("position" + suffix, platform::FeatureValue(state.positions[index]));
    }
}

void extractCacheOutputs(const platform::FeatureProvider& outputs, KVCacheState& state,
                         const PocketTtsLayerKeys& layerKeys, std::string_view modelLabel) {
    // The cache keys set the layer count. The other key lists and the state are read with at(), so
    // a shorter one throws instead of being read past its end.
    for (std::size_t layer = 0; layer < layerKeys.cacheKeys.size(); ++layer) {
        std::shared_ptr<MultiArray> cache =
            requiredOutput(outputs, layerKeys.cacheKeys[layer], modelLabel, "cache");
        std::shared_ptr<MultiArray> position =
            requiredOutput(outputs, layerKeys.positionKeys.at(layer), modelLabel, "position");
        // Both outputs are in hand before either is stored, so a missing position output can't
        // leave this layer with a new cache and an old counter.
        state.caches.at(layer) = std::move(cache);
        state.positions.at(layer) = std::move(position);
        if (layerKeys.vCacheKeys) {
            std::shared_ptr<MultiArray> values =
                requiredOutput(outputs, layerKeys.vCacheKeys->at(layer), modelLabel, "v-cache");
            // For a combined state the values output is required but then dropped, since there is
            // no list to hold it.
            if (state.vCaches) {
                state.vCaches->at(layer) = std::move(values);
            }
        }
    }
}

void runCondStep(const std::vector<float>& values, std::size_t offset, KVCacheState& state,
                 const platform::Model& model, const PocketTtsLayerKeys& layerKeys) {
    // Capacity is checked before the model runs, so a full cache throws with the state unchanged.
    // The counter isn't advanced here; the new position comes from the model's own output.
    validateKVCacheCapacity(kvCachePosition(state), 1);
    platform::DictionaryFeatureProvider inputs;
    inputs.set("conditioning", platform::FeatureValue(createConditioningToken(values, offset, tokenWidth)));
    addCacheInputs(inputs, state, static_cast<int>(layerKeys.cacheKeys.size()));
    const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);
    extractCacheOutputs(outputs, state, layerKeys, "cond_step");
}

void runCondPrefill(const std::vector<float>& flatConditioning, int tokenCount, KVCacheState& state,
                    const platform::Model& model, const PocketTtsLayerKeys& layerKeys) {
    // Nothing to feed leaves the state as it is, without even reading its counters.
    if (tokenCount < 1) {
        return;
    }
    // The whole run is checked at once, so one that doesn't fit throws before its first batch
    // rather than after a partial fill.
    validateKVCacheCapacity(kvCachePosition(state), tokenCount);
    const auto tokens = static_cast<std::size_t>(tokenCount);
    for (std::size_t offset = 0; offset < tokens;) {
        // 300 tokens go as a batch of 256 and one of 44.
        const std::size_t count = std::min(tokens - offset, batchTokens);
        // The model's input always has 256 rows, and valid_len says how many count. A new zeroed
        // array for each batch keeps rows of the previous one out of the unused tail.
        auto conditioning = MultiArray::make({1, batchTokens, tokenWidth}, MultiArrayDataType::float32);
        const std::size_t first = offset * tokenWidth;
        // The test guards the unsigned subtraction below; a batch that starts past the end of the
        // list stays all zeros.
        if (flatConditioning.size() > first) {
            copyFloats(flatConditioning, first, std::min(flatConditioning.size() - first, count * tokenWidth),
                       *conditioning, 0);
        }
        platform::DictionaryFeatureProvider inputs;
        inputs.set("conditioning", platform::FeatureValue(conditioning));
        inputs.set("valid_len", platform::FeatureValue(counter(static_cast<double>(count))));
        addCacheInputs(inputs, state, static_cast<int>(layerKeys.cacheKeys.size()));
        const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);
        // The next batch reads its cache inputs from the state, so this must happen before the
        // loop goes on.
        extractCacheOutputs(outputs, state, layerKeys, "cond_prefill");
        offset += count;
    }
}

KVCacheState prefillKVCache(const PocketTtsVoiceData& voice,
                            const std::vector<std::vector<float>>& textEmbeddings,
                            const std::optional<std::vector<float>>& bosBeforeVoice,
                            const platform::Model& model, const PocketTtsLayerKeys& layerKeys,
                            const platform::Model* prefillModel,
                            const std::optional<PocketTtsLayerKeys>& prefillLayerKeys, bool useFastPrefill) {
    const auto layers = static_cast<int>(layerKeys.cacheKeys.size());
    const bool split = layerKeys.vCacheKeys.has_value();
    // Batching needs the flag, the batch model and its keys; if one is lacking, tokens quietly go
    // one by one through the step model.
    const bool batched = useFastPrefill && prefillLayerKeys.has_value() && prefillModel != nullptr;

    // Every row is checked before the first model call.
    for (std::size_t row = 0; row < textEmbeddings.size(); ++row) {
        requireWholeRow(textEmbeddings[row], row);
    }

    KVCacheState state;
    // A snapshot takes precedence: the voice's audio prompt and the BOS vector are then not read
    // at all.
    if (voice.cacheSnapshot) {
        state = kvCacheStateFromSnapshot(*voice.cacheSnapshot, layers, split);
    } else {
        state = emptyKVCacheState(layers, split);
        // A voice with neither snapshot nor prompt frames adds no tokens, and the text starts at
        // position 0.
        if (voice.promptLength >= 1) {
            if (!bosBeforeVoice) {
                throw failure(
                    "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the "
                    "language pack to get constants_bin/bos_before_voice.bin (added in a later "
                    "language-pack release).");
            }
            if (bosBeforeVoice->size() != tokenWidth) {
                throw failure("bos_before_voice has " + std::to_string(bosBeforeVoice->size()) +
                              " floats, expected " + std::to_string(tokenWidth));
            }
            const auto frames = static_cast<std::size_t>(voice.promptLength);
            // Dividing avoids overflow in frames × 1024 and ignores an incomplete last frame: 3071
            // values make 2 frames, so a prompt length of 3 throws.
            if (voice.audioPrompt.size() / tokenWidth < frames) {
                throw failure("PocketTTS voice prompt holds " + std::to_string(voice.audioPrompt.size()) +
                              " values, fewer than " + std::to_string(frames) + " frames of " +
                              std::to_string(tokenWidth));
            }
            if (batched) {
                // The BOS vector takes the first position and the frames follow, hence
                // promptLength + 1 tokens: 125 frames fill positions 0 to 125, and the text begins
                // at 126. The step path below keeps the same order.
                std::vector<float> flat = *bosBeforeVoice;
                flat.insert(flat.end(), voice.audioPrompt.begin(),
                            voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(frames * tokenWidth));
                runCondPrefill(flat, voice.promptLength + 1, state, *prefillModel, *prefillLayerKeys);
            } else {
                runCondStep(*bosBeforeVoice, 0, state, model, layerKeys);
                for (std::size_t frame = 0; frame < frames; ++frame) {
                    runCondStep(voice.audioPrompt, frame * tokenWidth, state, model, layerKeys);
                }
            }
        }
    }

    if (batched && !textEmbeddings.empty()) {
        std::vector<float> flat;
        flat.reserve(textEmbeddings.size() * tokenWidth);
        for (const std::vector<float>& row : textEmbeddings) {
            // A row may be longer than a token; only its first 1024 values are taken, so that row
            // t starts at t × 1024 as runCondPrefill expects.
            flat.insert(flat.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(tokenWidth));
        }
        runCondPrefill(flat, static_cast<int>(textEmbeddings.size()), state, *prefillModel,
                       *prefillLayerKeys);
    } else {
        for (const std::vector<float>& row : textEmbeddings) {
            runCondStep(row, 0, state, model, layerKeys);
        }
    }

    // Only the first counter is read, for the log, and a state without layers counts as 0 where
    // kvCachePosition would throw.
    const int position =
        state.positions.empty() ? 0 : positionFromCounter(state.positions.front()->number(0));
    logger().info("KV cache prefilled to position " + std::to_string(position));
    return state;
}

} // namespace sonqua::PocketTtsSynthesizer
