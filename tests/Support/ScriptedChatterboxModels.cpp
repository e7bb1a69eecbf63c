/*
 * Scripts four fake back ends to act as a text-to-speech pipeline and writes the model bundles
 * that name them. The constructor installs one closure per stage; each computes its arrays when a
 * prediction runs and passes them through a filter that drops outputs the loaded bundle doesn't
 * declare. The prefill and decode scripts share a call counter: the prefill resets it and each
 * decode step advances it, so a synthesis has to begin with a prefill to follow the plan from its
 * start. Writing the bundles is a separate step, and outputs left out there are the ones the
 * filter later drops.
 */
#include "tests/Support/ScriptedChatterboxModels.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using Stage = ScriptedChatterboxModels::Stage;

// Favoured once the plan runs out. It must stay below the geometry's vocab, or no logit would
// peak; in the Nano's 6563 entries it is the last index.
constexpr int stopToken = 6562;
// Floats in one attention row. A peak column of 1024 or more matches no position and leaves the
// attention all zero.
constexpr std::size_t alignPlane = 1024;

// The arrays the bundle declares: a bundle written without an output gets none.
platform::DictionaryFeatureProvider
outputsOf(const FakeModelBackend::Request& request,
          const std::map<std::string, std::shared_ptr<MultiArray>>& arrays) {
    // The test is against the description of the model making the request, so one script serves
    // complete bundles and bundles written with omissions.
    platform::DictionaryFeatureProvider outputs;
    for (const auto& [name, array] : arrays) {
        if (request.context.description.outputDescriptionsByName.contains(name)) {
            outputs.set(name, platform::FeatureValue(array));
        }
    }
    return outputs;
}

// `value` receives the flat index, not coordinates; callers with several rows or planes recover
// the position by division and remainder.
std::shared_ptr<MultiArray> floats(std::vector<std::size_t> shape,
                                   const std::function<float(std::size_t)>& value) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    float* values = array->data<float>();
    for (std::size_t index = 0; index < array->count(); ++index) {
        values[index] = value(index);
    }
    return array;
}

} // namespace

ScriptedChatterboxModels::ScriptedChatterboxModels() : ScriptedChatterboxModels(Geometry{}) {}

ScriptedChatterboxModels::Geometry ScriptedChatterboxModels::nanoGeometry(std::size_t tokenBucket) {
    // Just the file names depend on this flag. The buckets follow the argument, with two frames
    // per token: 500 tokens give 1000 frames, 1000 give 2000. The layer count and layer size keep
    // their defaults.
    const bool extended = tokenBucket == 1000;
    return {.prefillLength = 512,
            .hidden = 768,
            .vocab = 6563,
            .tokenBucket = tokenBucket,
            .frameBucket = 2 * tokenBucket,
            .guidanceRows = 1,
            .alignment = false,
            .fileNames = {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc",
                          "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
                          extended ? "FlowMean-N1000-fp16.mlmodelc" : "FlowMean-N500-fp16.mlmodelc",
                          extended ? "HiFT-T2000-fp16.mlmodelc" : "HiFT-T1000-fp16.mlmodelc"}};
}

ScriptedChatterboxModels::ScriptedChatterboxModels(Geometry geometry) : geometry_(std::move(geometry)) {
    installScripts();
}

// The closures hold `this` and read `plan`, `attention` and `vocoderSamples` at each prediction,
// so a test may set these after construction. They also tie the scripts to this object's address,
// which is why it can't be copied.
void ScriptedChatterboxModels::installScripts() {
    // Row k of logits: `plan[k]` (or the stop) at 50 in both guidance rows, 0 elsewhere.
    const auto logits = [this](std::size_t row) {
        const int token = row < plan.size() ? plan[row] : stopToken;
        const std::size_t vocab = geometry_.vocab;
        // The remainder folds the guidance rows onto one vocabulary row. With vocab 8194, two rows
        // and token 10, the flat indexes 10 and 8204 get 50.
        return floats({1, geometry_.guidanceRows, vocab}, [token, vocab](std::size_t index) {
            return static_cast<int>(index % vocab) == token ? 50.0f : 0.0f;
        });
    };
    // Three planes lie one after another, `planeStride` floats apart, each with `rows` rows of
    // 1024 columns. For peak 5 the prefill (2 rows, stride 2048) sets 5, 1029, 2053, 3077, 4101
    // and 5125; a decode step (1 row, stride 1024) sets 5, 1029 and 2053.
    const auto attentionRows = [this](std::size_t call, std::size_t rows, std::size_t planeStride) {
        // An unset `attention` must not be called, as an empty std::function throws; it counts as
        // no peak.
        const std::optional<std::size_t> peak = attention ? attention(call) : std::nullopt;
        return floats({3 * planeStride}, [peak, rows, planeStride](std::size_t index) {
            const std::size_t inPlane = index % planeStride;
            return peak && inPlane % alignPlane == *peak && inPlane / alignPlane < rows ? 1.0f : 0.0f;
        });
    };
    backend(Stage::prefill)
        .setScript([this, logits, attentionRows](const FakeModelBackend::Request& request) {
            // The prefill itself answers with row 0, so the decode steps after it start at row 1.
            decodeCalls_ = 0;
            // The prefill's caches are flat over all layers, 2 × 8 = 16 elements by default, while
            // the decode bundle declares one state of `layerElements` per layer and kind.
            const std::size_t cache = geometry_.layerCount * geometry_.layerElements;
            return outputsOf(request, {{"logits", logits(0)},
                                       {"align_attn", attentionRows(0, 2, 2 * alignPlane)},
                                       {"kv_k", MultiArray::make({cache}, MultiArrayDataType::float16)},
                                       {"kv_v", MultiArray::make({cache}, MultiArrayDataType::float16)}});
        });
    backend(Stage::decode).setScript([this, logits, attentionRows](const FakeModelBackend::Request& request) {
        // Incremented before use: with plan {10, 20} the prefill favours 10, the first decode step
        // 20, and each later one the stop token.
        const std::size_t row = ++decodeCalls_;
        return outputsOf(request,
                         {{"logits", logits(row)}, {"align_attn", attentionRows(row, 1, alignPlane)}});
    });
    backend(Stage::flow).setScript([this](const FakeModelBackend::Request& request) {
        // The flat index makes every mel value distinct, so a wrong offset or a swapped axis
        // shows: with 1000 frames, channel 2 at frame 5 holds 2005. Even 80 × 2000 values stay
        // exact in a float.
        return outputsOf(request, {{"mel", floats({1, 80, geometry_.frameBucket}, [](std::size_t index) {
                                        return static_cast<float>(index);
                                    })}});
    });
    backend(Stage::vocoder).setScript([this](const FakeModelBackend::Request& request) {
        return outputsOf(request, {{"audio", floats({1, vocoderSamples}, [](std::size_t) { return 1.0f; })}});
    });
}

void ScriptedChatterboxModels::writeBundles(const std::filesystem::path& folder,
                                            const std::map<Stage, std::set<std::string>>& omitted) const {
    const auto outputs = [&omitted](Stage stage, FakeModelBundle& bundle,
                                    std::vector<std::pair<std::string, MultiArrayDataType>> names) {
        // A stage without an entry in `omitted` keeps all its outputs.
        const auto left = omitted.find(stage);
        for (const auto& [name, type] : names) {
            if (left == omitted.end() || !left->second.contains(name)) {
                bundle.output(name, type, {});
            }
        }
    };
    const Geometry& g = geometry_;
    // Cuts the 9 characters of ".mlmodelc", so each name in `fileNames` must end with it.
    const auto stem = [](const std::string& file) { return file.substr(0, file.size() - 9); };

    FakeModelBundle prefill;
    // The indexes into `backends_` and `fileNames` follow the order of `Stage`; reordering the
    // enum would attach scripts to the wrong bundles.
    prefill.backend(backends_[0].name())
        .input("inputs_embeds", MultiArrayDataType::float32, {g.guidanceRows, g.prefillLength, g.hidden})
        .input("input_len", MultiArrayDataType::int32, {1});
    outputs(Stage::prefill, prefill,
            {{"logits", MultiArrayDataType::float32},
             {"align_attn", MultiArrayDataType::float32},
             {"kv_k", MultiArrayDataType::float16},
             {"kv_v", MultiArrayDataType::float16}});
    prefill.writeCompiled(folder, stem(g.fileNames[0]));

    FakeModelBundle decode;
    decode.backend(backends_[1].name())
        .input("inputs_embeds", MultiArrayDataType::float32, {g.guidanceRows, 1, g.hidden})
        .input("cur_len", MultiArrayDataType::int32, {1});
    outputs(Stage::decode, decode,
            {{"logits", MultiArrayDataType::float32}, {"align_attn", MultiArrayDataType::float32}});
    for (std::size_t layer = 0; layer < g.layerCount; ++layer) {
        // One key and one value state per layer, numbered from 0: "kv_k_0", "kv_v_0", "kv_k_1" and
        // so on.
        decode.state("kv_k_" + std::to_string(layer), MultiArrayDataType::float16, {g.layerElements});
        decode.state("kv_v_" + std::to_string(layer), MultiArrayDataType::float16, {g.layerElements});
    }
    decode.writeCompiled(folder, stem(g.fileNames[1]));

    FakeModelBundle flow;
    // "prompt_feat" is declared frames first, [1, frames, 80], while "z" here and the vocoder's
    // "mel" have the 80 channels first.
    flow.backend(backends_[2].name())
        .input("tokens", MultiArrayDataType::int32, {1, g.tokenBucket})
        .input("token_len", MultiArrayDataType::int32, {1})
        .input("prompt_len", MultiArrayDataType::int32, {1})
        .input("prompt_feat", MultiArrayDataType::float32, {1, g.frameBucket, 80})
        .input("embedding", MultiArrayDataType::float32, {1, 192})
        .input("z", MultiArrayDataType::float32, {1, 80, g.frameBucket});
    outputs(Stage::flow, flow, {{"mel", MultiArrayDataType::float32}});
    flow.writeCompiled(folder, stem(g.fileNames[2]));

    FakeModelBundle vocoder;
    // The noise has 480 samples per frame: 1000 frames give 480000, the default of
    // `vocoderSamples`. The script takes its output length from that field, not from this shape.
    vocoder.backend(backends_[3].name())
        .input("mel", MultiArrayDataType::float32, {1, 80, g.frameBucket})
        .input("phase_vec", MultiArrayDataType::float32, {1, 9, 1})
        .input("noise", MultiArrayDataType::float32, {1, 9, g.frameBucket * 480});
    outputs(Stage::vocoder, vocoder, {{"audio", MultiArrayDataType::float32}});
    vocoder.writeCompiled(folder, stem(g.fileNames[3]));
}

} // namespace tamsel::testing
