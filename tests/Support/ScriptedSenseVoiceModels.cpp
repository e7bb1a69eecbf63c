/*
 * Stands in for a two-stage speech recognizer: one back end turns a waveform into feature frames,
 * the other turns padded features into per-frame class scores. Each feature frame carries the
 * waveform value found at its start, so a test can follow a sample through the caller's batching
 * into the encoder, which records the frames it was handed. The scores themselves come from the
 * options and not from the features. Both back ends share one state object, filled by the
 * constructor before either is registered.
 */
#include "tests/Support/ScriptedSenseVoiceModels.h"

#include <algorithm>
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
using platform::ModelBackendContext;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {
constexpr std::size_t senseVoiceFeatureWidth = 560;
// Extra columns stored after each row of scores, so that the row stride differs from the number of
// classes.
constexpr std::size_t senseVoiceLogitPadding = 3;
} // namespace

// The options are fixed before the back ends are registered and are read without the lock. The
// mutex covers only the encoder calls.
struct ScriptedSenseVoiceModels::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<EncoderCall> calls;
};

namespace {

class ScriptedSenseVoicePreprocessor : public ModelBackend {
public:
    explicit ScriptedSenseVoicePreprocessor(std::shared_ptr<ScriptedSenseVoiceModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        const auto waveform = inputs.multiArray("waveform");
        const std::size_t samples = waveform->count();
        // Division drops a partial last frame: 16000 samples give 100 frames, 399 give 2. The
        // featureFrames option replaces this count whatever the waveform's length.
        const std::size_t frames =
            options.featureFrames.value_or(samples / ScriptedSenseVoiceModels::frameSamples);
        const std::vector<std::size_t> shape =
            options.featuresShape.value_or(std::vector<std::size_t>{1, frames, senseVoiceFeatureWidth});
        auto features = MultiArray::make(shape, MultiArrayDataType::float32);
        float* data = features->data<float>();
        std::fill_n(data, features->count(), 0.0f);
        // A replaced shape is filled only while it is still three-dimensional and 560 wide,
        // because the row offsets below assume that width. Other shapes stay all zero.
        if (shape.size() == 3 && shape[2] == senseVoiceFeatureWidth) {
            for (std::size_t t = 0; t < shape[1]; ++t) {
                const std::size_t sample = t * ScriptedSenseVoiceModels::frameSamples;
                // When the options ask for more frames than the waveform covers, the frames past
                // its end are zero.
                const float value = sample < samples ? static_cast<float>(waveform->number(sample)) : 0.0f;
                std::fill_n(data + t * senseVoiceFeatureWidth, senseVoiceFeatureWidth, value);
            }
        }
        DictionaryFeatureProvider outputs;
        // With an empty name the prediction still succeeds but returns no features, and the bundle
        // doesn't declare the output either.
        if (!options.featuresOutput.empty()) {
            outputs.set(options.featuresOutput, FeatureValue(features));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedSenseVoiceModels::Shared> shared_;
};

class ScriptedSenseVoiceEncoder : public ModelBackend {
public:
    explicit ScriptedSenseVoiceEncoder(std::shared_ptr<ScriptedSenseVoiceModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        const auto speech = inputs.multiArray("speech");
        ScriptedSenseVoiceModels::EncoderCall call;
        // The second dimension is the padded frame count the caller chose, which can exceed the
        // number of frames holding speech.
        call.bucket = speech->shape()[1];
        call.speechLength = inputs.multiArray("speech_lengths")->data<std::int32_t>()[0];
        call.language = inputs.multiArray("language")->data<std::int32_t>()[0];
        call.textNorm = inputs.multiArray("textnorm")->data<std::int32_t>()[0];
        const float* values = speech->data<float>();
        // A negative length counts as zero here, while the recorded speechLength keeps the raw
        // value.
        const auto valid = static_cast<std::size_t>(std::max(call.speechLength, 0));
        // The first value stands for the whole frame, since the preprocessor writes one value
        // across all 560. The length is capped at the bucket so a too large speech_lengths cannot
        // read past the array.
        for (std::size_t t = 0; t < std::min(valid, call.bucket); ++t) {
            call.frameFirstValues.push_back(values[t * senseVoiceFeatureWidth]);
        }
        // Checks every value after the valid frames. With no padding the range is empty and the
        // result is true.
        call.paddingIsZero = std::all_of(values + std::min(valid, call.bucket) * senseVoiceFeatureWidth,
                                         values + speech->count(), [](float v) { return v == 0.0f; });
        {
            std::lock_guard guard(shared_->mutex);
            shared_->calls.push_back(call);
        }

        // Based on the uncapped speech length: 10 speech frames give 14 rows of scores unless
        // logitFrames says otherwise.
        const std::size_t frames = options.logitFrames.value_or(valid + 4);
        const std::size_t classes = options.vocabularySize;
        // With 16 classes a row takes 19 stored values, so row 2 starts at 38. A reader that
        // assumes tightly packed rows would start at 32 and pick up wrong scores.
        const std::size_t stride = classes + senseVoiceLogitPadding;
        auto storage = MultiArray::make({1, frames, stride}, options.logitsType);
        for (std::size_t t = 0; t < frames; ++t) {
            // Frames past the script fall back to class 0. An id outside the vocabulary matches no
            // class, which leaves the frame with equal scores of -1.
            const int best = t < options.frameIds.size() ? options.frameIds[t] : 0;
            for (std::size_t c = 0; c < stride; ++c) {
                // The padding would win if it were read.
                const double score = c >= classes ? 100.0 : (static_cast<int>(c) == best ? 5.0 : -1.0);
                storage->setNumber(t * stride + c, score);
            }
        }
        DictionaryFeatureProvider outputs;
        if (!options.logitsOutput.empty()) {
            // The view exposes only the real classes but keeps the storage's strides, so the
            // padding lies between rows and outside the declared shape.
            outputs.set(options.logitsOutput, FeatureValue(MultiArray::view(*storage, 0, {1, frames, classes},
                                                                            {frames * stride, stride, 1})));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedSenseVoiceModels::Shared> shared_;
};

} // namespace

ScriptedSenseVoiceModels::ScriptedSenseVoiceModels() : ScriptedSenseVoiceModels(Options()) {}

ScriptedSenseVoiceModels::ScriptedSenseVoiceModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    // The registration order matters: index 0 is used below for the preprocessor's bundle and
    // index 1 for the encoder's.
    backendNames_.push_back(registerScriptedBackend<ScriptedSenseVoicePreprocessor>("scripted-sensevoice",
                                                                                    "preprocessor", shared_));
    backendNames_.push_back(
        registerScriptedBackend<ScriptedSenseVoiceEncoder>("scripted-sensevoice", "encoder", shared_));

    FakeModelBundle preprocessor;
    preprocessor.backend(backendNames_[0]).input("waveform", f32, {1, 0});
    if (!options_.featuresOutput.empty()) {
        preprocessor.output(options_.featuresOutput, f32, {});
    }
    preprocessor.writeCompiled(folder(), "SenseVoicePreprocessor");

    FakeModelBundle encoder;
    encoder.backend(backendNames_[1])
        .input("speech", f32, {1, 0, senseVoiceFeatureWidth})
        .input("speech_lengths", i32, {1})
        .input("language", i32, {1})
        .input("textnorm", i32, {1});
    // The declaration follows the same option as the prediction, so an output left out is missing
    // from both the interface and the result.
    if (!options_.logitsOutput.empty()) {
        encoder.output(options_.logitsOutput, options_.logitsType, {1, 0, options_.vocabularySize});
    }
    if (options_.encoderAsPackage) {
        encoder.writePackage(folder(), options_.encoderName);
    } else {
        encoder.writeCompiled(folder(), options_.encoderName);
    }
    // An empty string leaves the folder without a vocabulary file.
    if (!options_.vocabularyJSON.empty()) {
        std::ofstream(folder() / "vocab.json") << options_.vocabularyJSON;
    }
}

// Removes both names so that they don't stay in the registry after the object is gone.
ScriptedSenseVoiceModels::~ScriptedSenseVoiceModels() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Returns a copy of the encoder calls, in the order in which they took the lock.
std::vector<ScriptedSenseVoiceModels::EncoderCall> ScriptedSenseVoiceModels::encoderCalls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->calls;
}

} // namespace tamsel::testing
