/*
 * Drives a Paraformer pipeline with four scripted back ends and writes the model folder that leads
 * to them. The constructor copies the options into a shared block, registers the back ends, then
 * writes one bundle per back end under the names it got, followed by the vocabulary. During a
 * prediction each back end reads its script from that block, and the encoder and decoder also log
 * their inputs there under a mutex. Encoder and decoder outputs have gaps between rows, so a
 * reader has to follow the strides. The destructor unregisters the back ends.
 */
#include "tests/Support/ScriptedParaformerModels.h"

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
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {
constexpr std::size_t paraformerFeatureWidth = 560;
constexpr std::size_t paraformerEncoderWidth = 512;
constexpr std::size_t paraformerPadding = 3;
} // namespace

// Owned jointly by the fixture and the back ends, so a back end still in use keeps its script and
// log after the fixture is gone. `options` is set before any back end is registered and read
// without the lock; `calls` needs `mutex` for every access.
struct ScriptedParaformerModels::Shared {
    Options options;
    mutable std::mutex mutex;
    Calls calls;
};

namespace {

using SharedPtr = std::shared_ptr<ScriptedParaformerModels::Shared>;

// A [1, rows, width] view over storage whose rows are `width + 3` apart, filled by `value(row, column)`.
template <class Value>
std::shared_ptr<MultiArray> paddedRows(std::size_t rows, std::size_t width, MultiArrayDataType type,
                                       Value value) {
    // With a width of 512 the rows start 515 elements apart, and the last 3 of each hold 1000.
    // Code that treats the view as contiguous reads those large values from the second row on and
    // goes visibly wrong.
    const std::size_t stride = width + paraformerPadding;
    auto storage = MultiArray::make({1, rows, stride}, type);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < stride; ++c) {
            storage->setNumber(r * stride + c, c < width ? value(r, c) : 1000.0);
        }
    }
    return MultiArray::view(*storage, 0, {1, rows, width}, {rows * stride, stride, 1});
}

// An empty name gives a provider with no outputs at all, which is how a model with a missing
// output is played.
DictionaryFeatureProvider single(const std::string& name, std::shared_ptr<MultiArray> array) {
    DictionaryFeatureProvider outputs;
    if (!name.empty()) {
        outputs.set(name, FeatureValue(std::move(array)));
    }
    return outputs;
}

// Reads the first element as int32 without checking, so the input must be present and declared
// int32, as "speech_lengths", "elen" and "tn" are in the bundles written below.
std::int32_t scalar(const DictionaryFeatureProvider& inputs, const std::string& name) {
    return inputs.multiArray(name)->data<std::int32_t>()[0];
}

class ScriptedParaformerPreprocessor : public ModelBackend {
public:
    explicit ScriptedParaformerPreprocessor(SharedPtr shared) : shared_(std::move(shared)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const std::size_t samples = inputs.multiArray("waveform")->count();
        // Whole frames only: 1000 samples give 1000 / 160 = 6 frames and the last 40 samples are
        // dropped, while fewer than 160 give 0 frames.
        const std::size_t frames =
            shared_->options.featureFrames.value_or(samples / ScriptedParaformerModels::frameSamples);
        auto features = MultiArray::make({1, frames, paraformerFeatureWidth}, MultiArrayDataType::float32);
        std::fill_n(features->data<float>(), features->count(), 1.0f);
        return single(shared_->options.featuresOutput, features);
    }

private:
    SharedPtr shared_;
};

class ScriptedParaformerEncoder : public ModelBackend {
public:
    explicit ScriptedParaformerEncoder(SharedPtr shared) : shared_(std::move(shared)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const std::size_t bucket = inputs.multiArray("speech")->shape()[1];
        {
            // One lock covers both pushes, so entry i of the two lists belongs to the same call
            // even when predictions run at once.
            std::lock_guard guard(shared_->mutex);
            shared_->calls.encoderBuckets.push_back(bucket);
            shared_->calls.speechLengths.push_back(scalar(inputs, "speech_lengths"));
        }
        // The log keeps the bucket size that was asked for even when `encoderFrames` makes the
        // answer shorter.
        const std::size_t frames = shared_->options.encoderFrames.value_or(bucket);
        return single(shared_->options.encoderOutput,
                      paddedRows(frames, paraformerEncoderWidth, shared_->options.encoderType,
                                 [](std::size_t r, std::size_t) { return static_cast<double>(r); }));
    }

private:
    SharedPtr shared_;
};

class ScriptedParaformerAlphas : public ModelBackend {
public:
    explicit ScriptedParaformerAlphas(SharedPtr shared) : shared_(std::move(shared)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // The length follows the encoder output, not the script: alphas {0.5, 1} over 4 frames
        // become 0.5, 1, 0, 0, and scripted values past the last frame are ignored.
        const std::size_t frames = inputs.multiArray("enc_out")->shape()[1];
        auto alphas = MultiArray::make({1, frames}, MultiArrayDataType::float32);
        const auto& scripted = shared_->options.alphas;
        for (std::size_t t = 0; t < frames; ++t) {
            alphas->data<float>()[t] = t < scripted.size() ? scripted[t] : 0.0f;
        }
        return single(shared_->options.alphasOutput, alphas);
    }

private:
    SharedPtr shared_;
};

class ScriptedParaformerDecoder : public ModelBackend {
public:
    explicit ScriptedParaformerDecoder(SharedPtr shared) : shared_(std::move(shared)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        {
            std::lock_guard guard(shared_->mutex);
            shared_->calls.decoderElen.push_back(scalar(inputs, "elen"));
            shared_->calls.decoderTn.push_back(scalar(inputs, "tn"));
        }
        const auto& ids = shared_->options.slotIds;
        // Answers with 128 slots whatever "tn" says. With `slotIds` {3, 4}, slot 0 has 5 in column
        // 3 and -1 elsewhere, and slots 2 to 127 peak at column 0. An id outside the vocabulary
        // leaves its slot flat at -1.
        return single(shared_->options.logitsOutput,
                      paddedRows(128, shared_->options.vocabularySize, shared_->options.logitsType,
                                 [&](std::size_t slot, std::size_t c) {
                                     const int best = slot < ids.size() ? ids[slot] : 0;
                                     return static_cast<int>(c) == best ? 5.0 : -1.0;
                                 }));
    }

private:
    SharedPtr shared_;
};

} // namespace

ScriptedParaformerModels::ScriptedParaformerModels() : ScriptedParaformerModels(Options()) {}

ScriptedParaformerModels::ScriptedParaformerModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // Copied from the member because the parameter has already been moved from, and done before
    // registration so that no back end can see empty options.
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    const std::string family = "scripted-paraformer";
    // The order matters: the bundles below pick their back end by its index in this list.
    backendNames_ = {
        registerScriptedBackend<ScriptedParaformerPreprocessor>(family, "preprocessor", shared_),
        registerScriptedBackend<ScriptedParaformerEncoder>(family, "encoder", shared_),
        registerScriptedBackend<ScriptedParaformerAlphas>(family, "alphas", shared_),
        registerScriptedBackend<ScriptedParaformerDecoder>(family, "decoder", shared_),
    };
    // Leaves an output with an empty name out of the bundle's declaration too, so that the
    // description agrees with what `single` returns.
    const auto withOutput = [](FakeModelBundle bundle, const std::string& name, MultiArrayDataType type) {
        if (!name.empty()) {
            bundle.output(name, type, {});
        }
        return bundle;
    };
    withOutput(FakeModelBundle().backend(backendNames_[0]).input("waveform", f32, {1, 0}),
               options_.featuresOutput, f32)
        .writeCompiled(folder(), "ParaformerPreprocessor");
    withOutput(FakeModelBundle()
                   .backend(backendNames_[1])
                   .input("speech", f32, {1, 0, paraformerFeatureWidth})
                   .input("speech_lengths", i32, {1}),
               options_.encoderOutput, options_.encoderType)
        .writeCompiled(folder(), "ParaformerEncoder");
    // "enc_out" is declared in `encoderType` like the encoder's output, while the decoder's "enc"
    // below stays float32. With another encoder type the caller has to convert between the two.
    withOutput(FakeModelBundle().backend(backendNames_[2]).input("enc_out", options_.encoderType, {}),
               options_.alphasOutput, f32)
        .writeCompiled(folder(), "ParaformerCifAlphas");
    withOutput(FakeModelBundle()
                   .backend(backendNames_[3])
                   .input("enc", f32, {1, 512, paraformerEncoderWidth})
                   .input("elen", i32, {1})
                   .input("ac", f32, {1, 128, paraformerEncoderWidth})
                   .input("tn", i32, {1}),
               options_.logitsOutput, options_.logitsType)
        .writeCompiled(folder(), "ParaformerDecoder");
    // The temporary stream closes at the end of this statement, so the vocabulary is on disk
    // before the constructor returns.
    std::ofstream(folder() / "vocab.json") << options_.vocabularyJSON;
}

ScriptedParaformerModels::~ScriptedParaformerModels() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Returns a copy made under the lock, so later predictions don't change what the caller holds.
ScriptedParaformerModels::Calls ScriptedParaformerModels::calls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->calls;
}

} // namespace tamsel::testing
