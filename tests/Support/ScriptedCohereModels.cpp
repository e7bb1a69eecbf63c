/*
 * Writes an encoder bundle, up to two decoder bundles and a vocabulary into a folder, and answers
 * their predictions from a token script. The encoder and decoder back ends share one state object
 * with the fixture: an encoder call opens a window by resetting the step counter, and each decoder
 * call then takes the next step, first through the prompt, then through the scripted tokens. Hence
 * the encoder must run before each window's decoding for the script to start over. Both record
 * their inputs under a mutex for the tests to read. A zero-cost mode bypasses the decoder's script
 * and recording.
 */
#include "tests/Support/ScriptedCohereModels.h"

#include <fstream>
#include <mutex>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/MultiArray.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {
// Caches of each kind: with "k_cache_" and "v_cache_" the decoder handles 16 in and 16 out.
constexpr std::size_t cohereLayers = 8;
// The encoder's output and the decoder's declared "encoder_hidden_states" both use this width and
// have to agree.
constexpr std::size_t cohereHiddenWidth = 4;
// Decoder steps 0 to 8 of a window feed the prompt, and their logits peak at token 0. The script's
// first token comes out of step 9, so a caller with a prompt of another length would read the
// script shifted.
constexpr std::size_t coherePromptSteps = 9;
constexpr int cohereEndToken = 3;
const std::vector<std::size_t> cohereCacheShape{1, 8, 108, 128};

// For example "k_cache_" with layer 3 gives the input "k_cache_3", and with "_out" the output
// "k_cache_3_out".
std::string cohereCacheName(const char* kind, std::size_t layer, const char* suffix = "") {
    return std::string(kind) + std::to_string(layer) + suffix;
}

// Reads through `number`, so masks of different element types can be compared as plain floats.
std::vector<float> cohereFloats(const MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}
} // namespace

// The mutex guards the two call lists and the step counter. The options and `fixedLogits` are set
// before the back ends are registered and just read from then on.
struct ScriptedCohereModels::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<EncoderCall> encoderCalls;
    std::vector<DecoderCall> decoderCalls;
    std::size_t stepInWindow = 0;
    // The zero-cost decoder's logits, peaking at the fill token.
    std::shared_ptr<MultiArray> fixedLogits;
};

namespace {

using CohereShared = ScriptedCohereModels::Shared;

class ScriptedCohereEncoder : public ModelBackend {
public:
    explicit ScriptedCohereEncoder(std::shared_ptr<CohereShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        {
            std::lock_guard guard(shared_->mutex);
            shared_->encoderCalls.push_back({inputs.multiArray("feature_length")->data<std::int32_t>()[0],
                                             inputs.multiArray("input_features")->shape()});
            // Opens a new window: the next decoder call is step 0 again. It happens under the same
            // lock as the recording, so no decoder step can fall between the two.
            shared_->stepInWindow = 0;
        }
        DictionaryFeatureProvider outputs;
        // The constructor applies the same test to the declaration, so an empty name removes the
        // output from both the bundle and the prediction.
        if (!options.hiddenStatesOutput.empty()) {
            outputs.set(options.hiddenStatesOutput,
                        FeatureValue(MultiArray::make({1, options.encoderFrames, cohereHiddenWidth},
                                                      MultiArrayDataType::float32)));
        }
        return outputs;
    }

private:
    std::shared_ptr<CohereShared> shared_;
};

class ScriptedCohereDecoder : public ModelBackend {
public:
    explicit ScriptedCohereDecoder(std::shared_ptr<CohereShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        // Returns before anything is recorded or counted: `decoderCalls` stays empty in this mode
        // and the token script isn't consulted.
        if (options.zeroCost) {
            return zeroCostStep(inputs);
        }
        ScriptedCohereModels::DecoderCall call;
        call.inputId = inputs.multiArray("input_id")->data<std::int32_t>()[0];
        call.positionId = inputs.multiArray("position_id")->data<std::int32_t>()[0];
        const auto attention = inputs.multiArray("attention_mask");
        call.attentionMask = cohereFloats(*attention);
        // Kept separately because the conversion to floats above loses the element type.
        call.maskType = attention->dataType();
        call.crossAttentionMask = cohereFloats(*inputs.multiArray("cross_attention_mask"));

        DictionaryFeatureProvider outputs;
        for (const char* kind : {"k_cache_", "v_cache_"}) {
            for (std::size_t layer = 0; layer < cohereLayers; ++layer) {
                if (options.declaresCaches) {
                    // Stores the array's address, not its contents, so a test can check that the
                    // caches given out by one step are those passed to the next. It doesn't keep
                    // the array alive, so compare it and never dereference it. The order is k
                    // layers 0 to 7, then v layers 0 to 7.
                    call.cachesIn.push_back(inputs.multiArray(cohereCacheName(kind, layer)).get());
                }
                const std::string name = cohereCacheName(kind, layer, "_out");
                // The skipped cache leaves no gap in `cachesOut`: omitting "k_cache_2_out" leaves
                // 15 entries and puts layer 3 at index 2.
                if (name == options.omittedCacheOutput) {
                    continue;
                }
                // A new array per step gives the step's caches addresses of their own, unlike the
                // zero-cost path, which hands the inputs on.
                auto cache = MultiArray::make(cohereCacheShape, options.cacheType);
                call.cachesOut.push_back(cache.get());
                outputs.set(name, FeatureValue(cache));
            }
        }

        int next = 0;
        {
            std::lock_guard guard(shared_->mutex);
            const std::size_t step = shared_->stepInWindow++;
            // With tokens {5, 6}, steps 0 to 8 give 0, step 9 gives 5, step 10 gives 6, and from
            // step 11 on it is the fill token, or 3 if none is set.
            if (step >= coherePromptSteps) {
                const std::size_t generated = step - coherePromptSteps;
                next = generated < options.tokens.size() ? options.tokens[generated]
                                                         : options.fillToken.value_or(cohereEndToken);
            }
            // Recorded under the lock that assigned the step, so the list is in step order.
            shared_->decoderCalls.push_back(std::move(call));
        }
        auto logits = MultiArray::make({1, 1, options.vocabularySize}, options.logitsType);
        // The token is the index of the peak, so scripted and fill tokens must lie in 0 to
        // `vocabularySize` - 1.
        logits->setNumber(static_cast<std::size_t>(next), 1.0);
        if (!options.logitsOutput.empty()) {
            outputs.set(options.logitsOutput, FeatureValue(logits));
        }
        return outputs;
    }

private:
    // Passes the cache inputs on as the outputs and takes the logits built in the constructor, so
    // a step neither allocates arrays nor converts values. It needs the caches as inputs, so it
    // goes with `declaresCaches`. The peak is at the fill token from the first step on, prompt
    // steps included.
    DictionaryFeatureProvider zeroCostStep(const DictionaryFeatureProvider& inputs) const {
        DictionaryFeatureProvider outputs;
        for (const char* kind : {"k_cache_", "v_cache_"}) {
            for (std::size_t layer = 0; layer < cohereLayers; ++layer) {
                outputs.set(cohereCacheName(kind, layer, "_out"),
                            FeatureValue(inputs.multiArray(cohereCacheName(kind, layer))));
            }
        }
        outputs.set(shared_->options.logitsOutput, FeatureValue(shared_->fixedLogits));
        return outputs;
    }

    std::shared_ptr<CohereShared> shared_;
};

} // namespace

ScriptedCohereModels::ScriptedCohereModels() : ScriptedCohereModels(Options()) {}

ScriptedCohereModels::ScriptedCohereModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    // Built before the back ends are registered, so no prediction can find it unset.
    shared_->fixedLogits = MultiArray::make({1, 1, options_.vocabularySize}, options_.logitsType);
    shared_->fixedLogits->setNumber(static_cast<std::size_t>(options_.fillToken.value_or(cohereEndToken)),
                                    1.0);
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    // The order matters: index 0 is used below for the encoder bundle and index 1 for the decoder.
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCohereEncoder>("scripted-cohere", "encoder", shared_));
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCohereDecoder>("scripted-cohere", "decoder", shared_));

    FakeModelBundle encoder;
    encoder.backend(backendNames_[0])
        .input("input_features", f32, {1, 128, 3500})
        .input("feature_length", i32, {1});
    if (!options_.hiddenStatesOutput.empty()) {
        encoder.output(options_.hiddenStatesOutput, f32, {});
    }
    encoder.writeCompiled(folder(), "cohere_encoder");

    const auto cache = options_.cacheType;
    FakeModelBundle decoder;
    // Both masks are declared with the cache type, so changing `cacheType` changes them too. The
    // attention mask's length is declared as 0, and `predict` records as many values as it is
    // given.
    decoder.backend(backendNames_[1])
        .input("input_id", i32, {1, 1})
        .input("position_id", i32, {1, 1})
        .input("encoder_hidden_states", f32, {1, options_.encoderFrames, cohereHiddenWidth})
        .input("cross_attention_mask", cache, {1, 1, 1, options_.encoderFrames})
        .input("attention_mask", cache, {1, 1, 1, 0});
    for (const char* kind : {"k_cache_", "v_cache_"}) {
        for (std::size_t layer = 0; layer < cohereLayers; ++layer) {
            // Turns off the cache inputs alone; the cache outputs stay declared. `predict` checks
            // the same option before reading them.
            if (options_.declaresCaches) {
                decoder.input(cohereCacheName(kind, layer), cache, cohereCacheShape);
            }
            const std::string name = cohereCacheName(kind, layer, "_out");
            // The comparison matches the one in `predict`, so the omitted cache is absent from
            // both the declaration and the results.
            if (name != options_.omittedCacheOutput) {
                decoder.output(name, cache, cohereCacheShape);
            }
        }
    }
    if (!options_.logitsOutput.empty()) {
        decoder.output(options_.logitsOutput, options_.logitsType, {});
    }
    // Both files come from the same builder and name the same back end, so whichever one is loaded
    // follows the same script and step counter. A test can write either, both or neither.
    if (options_.writeV2) {
        decoder.writeCompiled(folder(), "cohere_decoder_cache_external_v2");
    }
    if (options_.writeV1) {
        decoder.writeCompiled(folder(), "cohere_decoder_cache_external");
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // constructor returns.
    std::ofstream(folder() / "vocab.json") << options_.vocabularyJSON;
}

ScriptedCohereModels::~ScriptedCohereModels() {
    for (const std::string& name : backendNames_) {
        // Ends the registration made in the constructor. The recorded calls live in the shared
        // state, which the back ends also own.
        platform::ModelBackendRegistry::remove(name);
    }
}

std::vector<ScriptedCohereModels::EncoderCall> ScriptedCohereModels::encoderCalls() const {
    // Returns a copy taken under the lock, so a prediction running at the same time can't change
    // the list while it is read.
    std::lock_guard guard(shared_->mutex);
    return shared_->encoderCalls;
}

std::vector<ScriptedCohereModels::DecoderCall> ScriptedCohereModels::decoderCalls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->decoderCalls;
}

} // namespace tamsel::testing
