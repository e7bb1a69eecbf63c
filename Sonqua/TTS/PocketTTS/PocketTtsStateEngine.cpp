/*
 * Runs the prefill and generate functions over one shared model state and keeps the position that
 * belongs to its cache. A caller first sets the cache by a reset, then prefills conditioning, then
 * generates frames one by one; prefill and generation both continue from the current position.
 * Public operations take the mutex, while the private helpers expect it to be held already. The
 * voice conversion is static and touches no engine state.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStateEngine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateBuffer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr auto stateTokenWidth = static_cast<std::size_t>(PocketTtsConstants::transformerDim);
// The size of one key or value buffer: 512 positions × 1024 values = 524288. Resets and converted
// voices must supply exactly this many, since the buffer write refuses any other count than the
// buffer's own.
constexpr auto stateBufferValues =
    static_cast<std::size_t>(PocketTtsConstants::kvCacheMaxLen) * stateTokenWidth;
constexpr auto stateLatentWidth = static_cast<std::size_t>(PocketTtsConstants::latentDim);
constexpr auto stateWindowTokens = static_cast<std::size_t>(PocketTtsConstants::condPrefillMaxTokens);

std::string keyBufferName(int layer) {
    return "k_cache" + std::to_string(layer);
}

std::string valueBufferName(int layer) {
    return "v_cache" + std::to_string(layer);
}

std::shared_ptr<MultiArray> scalar(float value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::float32);
    array->data<float>()[0] = value;
    return array;
}

// A float32 array of the shape holding the first values of the list; the rest stays zero.
std::shared_ptr<MultiArray> leading(std::vector<std::size_t> shape, const std::vector<float>& values) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    // The smaller size bounds the copy, so a longer list is cut and not written past the end: an
    // array of 32 values takes the first 32 of a list of 40.
    std::memcpy(array->data<float>(), values.data(), std::min(values.size(), array->count()) * sizeof(float));
    return array;
}

} // namespace

// The state is made from the member, because the parameter has been moved from by then. This
// relies on models_ being declared before state_, as members are initialized in declaration order.
// The generate model must not be null.
PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, int layers)
    : models_(std::move(models)), state_(models_.generate->makeState()), layers_(layers) {}

float PocketTtsStateEngine::position() const {
    std::lock_guard guard(mutex_);
    return position_;
}

// Called with the mutex held, so it does not lock; the mutex is not recursive.
void PocketTtsStateEngine::writeBuffer(const std::vector<std::uint16_t>& values, const std::string& name) {
    state_->withMultiArray(name,
                           [&](MultiArray& buffer) { pocket_tts_state_buffer::write(buffer, values, name); });
}

// The values are copied inside the callback, so no reference to the state's storage leaves it.
std::vector<std::uint16_t> PocketTtsStateEngine::readBuffer(const std::string& name) const {
    std::vector<std::uint16_t> values;
    state_->withMultiArray(name,
                           [&](MultiArray& buffer) { values = pocket_tts_state_buffer::read(buffer, name); });
    return values;
}

int PocketTtsStateEngine::wholePosition() const {
    // Reads the member directly, because position() would lock the mutex that the callers already
    // hold.
    return PocketTtsSynthesizer::positionFromCounter(position_);
}

void PocketTtsStateEngine::resetToZero() {
    std::lock_guard guard(mutex_);
    const std::vector<std::uint16_t> zeros(stateBufferValues, 0);
    for (int layer = 0; layer < layers_; ++layer) {
        writeBuffer(zeros, keyBufferName(layer));
        writeBuffer(zeros, valueBufferName(layer));
    }
    // Set after all the buffers. If a write throws, the position keeps its old value while earlier
    // layers are already zero, so only a completed reset gives a cache to continue from.
    position_ = 0;
}

void PocketTtsStateEngine::reset(const Fp16Snapshot& snapshot) {
    std::lock_guard guard(mutex_);
    for (int layer = 0; layer < layers_; ++layer) {
        const auto index = static_cast<std::size_t>(layer);
        // Checked for each layer of the engine, so a short snapshot fails at the first layer it
        // lacks. Layers beyond the engine's count are ignored.
        if (index >= snapshot.kBuffers.size()) {
            throw PocketTtsStateError::unsupportedStateLayoutError(keyBufferName(layer));
        }
        writeBuffer(snapshot.kBuffers[index], keyBufferName(layer));
        if (index >= snapshot.vBuffers.size()) {
            throw PocketTtsStateError::unsupportedStateLayoutError(valueBufferName(layer));
        }
        writeBuffer(snapshot.vBuffers[index], valueBufferName(layer));
    }
    position_ = snapshot.position;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::captureSnapshot() const {
    // One lock spans all layers and the position, so the snapshot cannot mix the cache before and
    // after another operation.
    std::lock_guard guard(mutex_);
    Fp16Snapshot snapshot;
    for (int layer = 0; layer < layers_; ++layer) {
        snapshot.kBuffers.push_back(readBuffer(keyBufferName(layer)));
        snapshot.vBuffers.push_back(readBuffer(valueBufferName(layer)));
    }
    snapshot.position = position_;
    return snapshot;
}

void PocketTtsStateEngine::prefill(const std::vector<float>& flatConditioning, int tokenCount) {
    std::lock_guard guard(mutex_);
    if (tokenCount < 1) {
        return;
    }
    // The whole request is checked before the first window runs, so a list that does not fit is
    // refused before it changes the cache.
    PocketTtsSynthesizer::validateKVCacheCapacity(wholePosition(), tokenCount);
    const auto tokens = static_cast<std::size_t>(tokenCount);
    for (std::size_t offset = 0; offset < tokens;) {
        // A list of 600 tokens runs as windows of 256, 256 and 88.
        const std::size_t count = std::min(tokens - offset, stateWindowTokens);
        // The input keeps its full window shape even for a short last window; valid_len tells the
        // model how many tokens count.
        auto conditioning =
            MultiArray::make({1, stateWindowTokens, stateTokenWidth}, MultiArrayDataType::float32);
        const std::size_t first = offset * stateTokenWidth;
        // Besides leaving missing tokens at zero, this keeps the unsigned subtraction below from
        // wrapping when the list ends before this window.
        if (flatConditioning.size() > first) {
            const std::size_t copied = std::min(flatConditioning.size() - first, count * stateTokenWidth);
            std::memcpy(conditioning->data<float>(), flatConditioning.data() + first, copied * sizeof(float));
        }
        platform::DictionaryFeatureProvider inputs;
        inputs.set("conditioning", platform::FeatureValue(conditioning));
        inputs.set("valid_len", platform::FeatureValue(scalar(static_cast<float>(count))));
        inputs.set("position", platform::FeatureValue(scalar(position_)));
        const platform::DictionaryFeatureProvider outputs = models_.prefill->prediction(inputs, *state_);
        const std::shared_ptr<MultiArray> newPosition = outputs.multiArray("new_position");
        // The position reported by the model wins; without one, the tokens just fed are added. The
        // next window passes the result on as its own position.
        if (newPosition && newPosition->count() > 0) {
            position_ = static_cast<float>(newPosition->number(0));
        } else {
            position_ += static_cast<float>(count);
        }
        offset += count;
    }
}

PocketTtsStateEngine::Frame PocketTtsStateEngine::generateFrame(const std::vector<float>& sequence,
                                                                const std::vector<float>& noise) {
    std::lock_guard guard(mutex_);
    // Each frame takes one cache position, so a full cache is refused before the model runs.
    PocketTtsSynthesizer::validateKVCacheCapacity(wholePosition(), 1);
    platform::DictionaryFeatureProvider inputs;
    inputs.set("sequence", platform::FeatureValue(leading({1, 1, stateLatentWidth}, sequence)));
    inputs.set("latent_init", platform::FeatureValue(leading({1, stateLatentWidth}, noise)));
    inputs.set("position", platform::FeatureValue(scalar(position_)));
    const platform::DictionaryFeatureProvider outputs = models_.generate->prediction(inputs, *state_);
    const std::shared_ptr<MultiArray> latent = outputs.multiArray("latent_final");
    // Both outputs are checked and read before the position moves, so a failure here leaves the
    // position where it was.
    if (!latent) {
        throw PocketTtsStateError::missingOutputError("latent_final");
    }
    const std::shared_ptr<MultiArray> eos = outputs.multiArray("is_eos");
    if (!eos) {
        throw PocketTtsStateError::missingOutputError("is_eos");
    }
    Frame frame{PocketTtsSynthesizer::readFloatArray(*latent, stateLatentWidth),
                PocketTtsSynthesizer::readFloatArray(*eos, 1)[0]};
    // Advanced here by one, as no position is read from the outputs of the generate function.
    position_ += 1;
    return frame;
}

PocketTtsStateEngine::Fp16Snapshot
PocketTtsStateEngine::fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers) {
    // The clamp keeps a negative layer count from turning into a huge unsigned number; it then
    // matches only a snapshot without layers.
    if (snapshot.layers.size() != static_cast<std::size_t>(std::max(layers, 0))) {
        throw PocketTTSError::processingFailedError("voice snapshot layer count " +
                                                    std::to_string(snapshot.layers.size()) +
                                                    " != model layer count " + std::to_string(layers));
    }
    const std::int64_t positions = snapshot.cacheSeqLen;
    if (positions > PocketTtsConstants::kvCacheMaxLen) {
        throw PocketTTSError::processingFailedError("voice snapshot seqLen " + std::to_string(positions) +
                                                    " exceeds capacity " +
                                                    std::to_string(PocketTtsConstants::kvCacheMaxLen));
    }
    // Each layer's cache holds all its keys followed by all its values. With 125 positions that is
    // 125 × 1024 = 128000 values a half and 256000 in the layer.
    const std::int64_t halfValues = positions * static_cast<std::int64_t>(stateTokenWidth);
    Fp16Snapshot converted;
    for (std::size_t layer = 0; layer < snapshot.layers.size(); ++layer) {
        const std::vector<float>& cache = snapshot.layers[layer].cache;
        // The sign is tested first, because a negative length cast to an unsigned type would
        // become a huge count.
        if (halfValues < 0 || cache.size() != static_cast<std::size_t>(2 * halfValues)) {
            throw PocketTTSError::processingFailedError(
                "voice snapshot layer " + std::to_string(layer) + " has " + std::to_string(cache.size()) +
                " floats, expected " + std::to_string(2 * halfValues));
        }
        const auto half = static_cast<std::size_t>(halfValues);
        // Allocated at full capacity, not at the voice's length, because the buffer write demands
        // the exact element count. Positions after the voice stay zero.
        std::vector<std::uint16_t> keys(stateBufferValues, 0);
        std::vector<std::uint16_t> values(stateBufferValues, 0);
        platform::convertFloatToHalf(cache.data(), keys.data(), half);
        platform::convertFloatToHalf(cache.data() + half, values.data(), half);
        converted.kBuffers.push_back(std::move(keys));
        converted.vBuffers.push_back(std::move(values));
    }
    // The test for no layers guards front(), which must not be called on an empty vector.
    converted.position = snapshot.layers.empty() ? 0.0F : static_cast<float>(snapshot.layers.front().offset);
    return converted;
}

} // namespace sonqua
