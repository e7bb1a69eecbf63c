/*
 * Runs the model calls that produce one frame of audio and carries the state between them. For
 * each frame, runFlowLMStep yields a transformer output, flowDecode turns that into a latent, and
 * runMimiDecoder turns the latent into samples. The cache, the random generator and the Mimi state
 * are passed by reference and changed on the way, so the frames of one stream must run in order on
 * the same objects. loadMimiInitialState supplies the state for the first decoder call. Model
 * outputs are checked for presence and size before their values are copied out.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"

#include <cmath>
#include <cstring>
#include <system_error>

#include "Platform/Foundation/File.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr auto latentWidth = static_cast<std::size_t>(PocketTtsConstants::latentDim);
constexpr auto transformerValues = static_cast<std::size_t>(PocketTtsConstants::transformerDim);
constexpr auto frameSamples = static_cast<std::size_t>(PocketTtsConstants::samplesPerFrame);
// 2^24 + 1 values, 0 … 2^24.
constexpr std::uint32_t noiseDrawBound = 16777217;

PocketTTSError frameError(const std::string& message) {
    return PocketTTSError::processingFailedError(message);
}

// More than four bytes per value means the storage is not packed, and one block copy would then
// put values in the wrong places.
bool isDenseFloat32(const MultiArray& array) {
    return array.dataType() == MultiArrayDataType::float32 &&
           array.byteCount() == array.count() * sizeof(float);
}

// The guard for firstValues, which trusts its count; run this first on any array that comes from
// outside.
void requireValues(const MultiArray& array, std::size_t count, const std::string& name) {
    if (array.count() < count) {
        throw frameError("PocketTTS " + name + " holds " + std::to_string(array.count()) +
                         " values, fewer than " + std::to_string(count));
    }
}

// The first values of any array, element by element unless it is one dense float32 block.
std::vector<float> firstValues(const MultiArray& array, std::size_t count) {
    std::vector<float> values(count);
    if (isDenseFloat32(array)) {
        std::memcpy(values.data(), array.data<float>(), count * sizeof(float));
        return values;
    }
    // The slow path reads by logical index, which copes with other element types and with gaps in
    // the storage.
    for (std::size_t index = 0; index < count; ++index) {
        values[index] = static_cast<float>(array.number(index));
    }
    return values;
}

// Copies as many values as the shape holds without checking the list, so callers must supply at
// least that many; a longer list is cut.
std::shared_ptr<MultiArray> float32Array(std::vector<std::size_t> shape, const std::vector<float>& values) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    std::memcpy(array->data<float>(), values.data(), array->count() * sizeof(float));
    return array;
}

// The name becomes part of a path. Refusing slashes and the two dot names keeps the file directly
// inside the state folder, and a NUL would end the path early in system calls that take C strings.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

FlowLMStepResult runFlowLMStep(const std::shared_ptr<MultiArray>& sequence,
                               const std::shared_ptr<MultiArray>& bosEmb, KVCacheState& state,
                               const platform::Model& model, const PocketTtsLayerKeys& layerKeys) {
    // Checked before the prediction, so a cache without room for one more position fails before
    // the model runs.
    validateKVCacheCapacity(kvCachePosition(state), 1);
    // Both keys are optional values that are dereferenced below, so they must be known to be
    // present here.
    if (!layerKeys.transformerOut || !layerKeys.eosLogit) {
        throw frameError("flowlm_step layer keys missing transformer/eos outputs");
    }
    platform::DictionaryFeatureProvider inputs;
    inputs.set("sequence", platform::FeatureValue(sequence));
    // Absent vCacheKeys mark the combined cache layout, the one whose model takes this extra
    // input.
    if (!layerKeys.vCacheKeys) {
        inputs.set("bos_emb", platform::FeatureValue(bosEmb));
    }
    addCacheInputs(inputs, state, static_cast<int>(layerKeys.cacheKeys.size()));
    const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);
    std::shared_ptr<MultiArray> transformerOut = outputs.multiArray(*layerKeys.transformerOut);
    if (!transformerOut) {
        throw frameError("Missing flowlm_step transformer output");
    }
    const std::shared_ptr<MultiArray> logit = outputs.multiArray(*layerKeys.eosLogit);
    if (!logit) {
        throw frameError("Missing flowlm_step EOS logit");
    }
    if (logit->count() < 1) {
        throw frameError("PocketTTS flowlm_step EOS logit holds no value");
    }
    const auto eosLogit = static_cast<float>(logit->number(0));
    // The cache is updated last. A missing transformer output or EOS logit has thrown by now, and
    // the caller's state has not yet taken in this step's cache outputs.
    extractCacheOutputs(outputs, state, layerKeys, "flowlm_step");
    return {std::move(transformerOut), eosLogit};
}

std::shared_ptr<MultiArray> reshapeToFlat(const MultiArray& source, std::size_t dim) {
    requireValues(source, dim, "transformer output");
    return float32Array({1, dim}, firstValues(source, dim));
}

// The draw order is part of the result: the same seed gives the same noise only while each value
// takes its radius draw first and its angle draw second. A temperature of 0 makes every value zero
// but still uses up the draws. The temperature must not be negative, since its square root would
// be NaN.
std::vector<float> flowNoise(SeededRNG& rng, float temperature) {
    constexpr float unit = 1.0F / 16777216.0F;
    constexpr float smallestPositive = 1.4e-45F;
    const float scale = std::sqrt(temperature);
    std::vector<float> noise(latentWidth);
    for (float& value : noise) {
        const std::uint32_t first = rng.nextBounded(noiseDrawBound);
        const std::uint32_t second = rng.nextBounded(noiseDrawBound);
        // The tiny addend matters only for a draw of 0, where log(0) would make the noise
        // infinite; with it the radius is about 14.4. For any other draw it is lost in rounding.
        const float u1 = static_cast<float>(first) * unit + smallestPositive;
        const float u2 = static_cast<float>(second) * unit;
        // With first = 2^23 and second = 0, u1 is 0.5 and u2 is 0, so the normal is sqrt(1.386) ×
        // 1, about 1.177; a temperature of 0.25 halves it to about 0.589.
        const float normal = std::sqrt(-2.0F * std::log(u1)) * std::cos(6.283185F * u2);
        value = scale * normal;
    }
    return noise;
}

std::vector<float> flowDecode(const MultiArray& transformerOut, float temperature,
                              const platform::Model& model, SeededRNG& rng) {
    // Must stay ahead of reshapeToFlat, which can throw: the generator then moves on by the same
    // draws whether or not the frame succeeds.
    const std::vector<float> noise = flowNoise(rng, temperature);
    platform::DictionaryFeatureProvider inputs;
    inputs.set("transformer_out", platform::FeatureValue(reshapeToFlat(transformerOut, transformerValues)));
    inputs.set("latent_init", platform::FeatureValue(float32Array({1, latentWidth}, noise)));
    const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);
    const std::set<std::string> names = outputs.featureNames();
    // The set is sorted, so without "latent_final" the alphabetically first output name is taken.
    const std::string chosen = names.contains("latent_final") ? "latent_final"
                               : names.empty()                ? std::string()
                                                              : *names.begin();
    const std::shared_ptr<MultiArray> latent = outputs.multiArray(chosen);
    if (!latent) {
        throw frameError("Missing fused flow decoder latent_final output");
    }
    requireValues(*latent, latentWidth, "flow decoder output");
    return firstValues(*latent, latentWidth);
}

MimiState loadMimiInitialState(const std::filesystem::path& packFolder, const PocketTtsMimiKeys& mimiKeys) {
    const std::filesystem::path folder = packFolder / "constants_bin" / "mimi_init_state";
    MimiState state;
    for (const auto& [name, shape] : mimiKeys.stateShapes) {
        // The names come from a downloaded model's description: never a path of their own.
        if (!isPlainFileName(name)) {
            throw frameError("PocketTTS Mimi state input '" + name + "' is not a plain file name");
        }
        auto tensor = MultiArray::make(shape, MultiArrayDataType::float32);
        const std::filesystem::path file = folder / (name + ".bin");
        // Receives the failure of file_size, so a missing file does not throw and the tensor is
        // left as it was made.
        std::error_code error;
        const std::size_t expectedBytes = tensor->count() * sizeof(float);
        // Only a file of exactly the tensor's size is used, so nothing larger is ever read.
        if (tensor->count() > 0 && std::filesystem::file_size(file, error) == expectedBytes && !error) {
            const std::string bytes = platform::readFile(file, expectedBytes);
            // The file may change between the size query and the read, so the size is checked
            // again before the copy into the tensor.
            if (bytes.size() == expectedBytes) {
                std::memcpy(tensor->data<float>(), bytes.data(), bytes.size());
            }
        }
        // Every state input gets an entry, whether or not a file was found, because runMimiDecoder
        // throws for a mapped input without one.
        state.tensors[name] = std::move(tensor);
    }
    return state;
}

std::vector<float> readFloatArray(const MultiArray& array, std::size_t count) {
    if (count == 0) {
        return {};
    }
    requireValues(array, count, "model output");
    return firstValues(array, count);
}

std::vector<float> runMimiDecoder(const std::vector<float>& latent, MimiState& state,
                                  const platform::Model& model, const PocketTtsMimiKeys& mimiKeys) {
    // float32Array copies without checking its list, so a short latent has to be refused here.
    if (latent.size() < latentWidth) {
        throw frameError("PocketTTS latent holds " + std::to_string(latent.size()) + " values, fewer than " +
                         std::to_string(latentWidth));
    }
    platform::DictionaryFeatureProvider inputs;
    inputs.set("latent", platform::FeatureValue(float32Array({1, latentWidth}, latent)));
    for (const PocketTtsMimiKeys::StatePair& pair : mimiKeys.stateMapping) {
        const auto tensor = state.tensors.find(pair.input);
        if (tensor == state.tensors.end()) {
            throw frameError("Mimi state missing tensor '" + pair.input + "'");
        }
        inputs.set(pair.input, platform::FeatureValue(tensor->second));
    }
    const platform::DictionaryFeatureProvider outputs = model.prediction(inputs);
    const std::shared_ptr<MultiArray> audio = outputs.multiArray(mimiKeys.audioOutput);
    if (!audio) {
        throw frameError("Missing Mimi audio output");
    }
    // The audio is checked and copied out before any state changes, so a bad audio output leaves
    // the stream's state as it was.
    requireValues(*audio, frameSamples, "Mimi audio output");
    std::vector<float> samples = firstValues(*audio, frameSamples);
    for (const PocketTtsMimiKeys::StatePair& pair : mimiKeys.stateMapping) {
        std::shared_ptr<MultiArray> next = outputs.multiArray(pair.output);
        if (!next) {
            throw frameError("Missing Mimi state output: " + pair.output + " (for " + pair.input + ")");
        }
        // Stored under the input name, not the output name, because the next frame looks its
        // tensors up by input name.
        state.tensors[pair.input] = std::move(next);
    }
    return samples;
}

} // namespace sonqua::PocketTtsSynthesizer
