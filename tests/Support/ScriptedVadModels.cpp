/*
 * Provides voice-activity models whose scores are computed from the samples they are given, so a
 * test scripts them by choosing the audio. Each model object registers its back ends under names
 * of their own, writes bundles that refer to those names, and takes the names out of the registry
 * when it is destroyed. Back ends and model object hold one shared block together, through which
 * settings go in and recorded calls come out. That block is filled before registration, and its
 * records are guarded by a mutex because predictions may run on other threads.
 */
#include "tests/Support/ScriptedVadModels.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <stdexcept>


#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::ModelBackendContext;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<std::size_t>;

namespace {

constexpr std::size_t sileroStateValues = 128;

// Makes a copy, so a record keeps its values even if the caller reuses the input array for the
// next prediction.
std::vector<float> vadArrayValues(const MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

// Values {0.2, 0.9} with a run of 160 give 320 samples, the first 160 of them 0.2. An empty list
// gives an empty signal.
std::vector<float> constantRuns(const std::vector<float>& values, std::size_t run) {
    std::vector<float> samples;
    samples.reserve(values.size() * run);
    for (const float value : values) {
        samples.insert(samples.end(), run, value);
    }
    return samples;
}

} // namespace

// The two counters are atomic because they are used without the mutex, which guards the three
// recording vectors. The options are set before the back end is registered and only read after
// that, so they need no lock.
struct ScriptedSileroModel::Shared {
    ScriptedSileroModel::Options options;
    std::atomic<std::size_t> calls{0};
    std::atomic<std::size_t> failures{0};
    mutable std::mutex mutex;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<float>> hidden;
    std::vector<std::vector<float>> cell;
};

// maxFrames is written once before the back ends are registered and then read without the lock;
// the vectors are used only under it.
struct ScriptedFsmnModels::Shared {
    std::size_t maxFrames = 0;
    mutable std::mutex mutex;
    std::vector<float> firstSamples;
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> scorerFrames;
};

namespace {

class ScriptedSileroBackend : public ModelBackend {
public:
    explicit ScriptedSileroBackend(std::shared_ptr<ScriptedSileroModel::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // Counted ahead of the failure check, so calls() includes predictions that threw, while
        // the recorded inputs do not.
        ++shared_->calls;
        // Takes one from the failure count without letting it drop below zero when predictions run
        // at once. The weak exchange can fail because another thread was faster or for no reason
        // at all, and then the count is read again. After failNext(2), two predictions throw and
        // the third goes through.
        for (std::size_t left = shared_->failures; left > 0; left = shared_->failures) {
            if (shared_->failures.compare_exchange_weak(left, left - 1)) {
                throw std::runtime_error("scripted prediction failure");
            }
        }
        const auto audio = inputs.multiArray("audio_input");
        const auto hidden = inputs.multiArray("hidden_state");
        const auto cell = inputs.multiArray("cell_state");
        // Skips the 64 context samples, so the mean covers samples 64 to 4159. The values are read
        // directly as floats, which relies on a float32 input as the bundle declares it.
        const float* samples = audio->data<float>() + ScriptedSileroModel::contextSamples;
        const double mean = std::accumulate(samples, samples + ScriptedSileroModel::windowSamples, 0.0) /
                            ScriptedSileroModel::windowSamples;
        // Audio outside the range still gives a valid probability: a window of constant 1.5 scores
        // 1, and one of -0.2 scores 0.
        const double probability = std::clamp(mean, 0.0, 1.0);
        const auto& options = shared_->options;
        if (options.recordsCalls) {
            std::lock_guard guard(shared_->mutex);
            shared_->audio.push_back(vadArrayValues(*audio));
            shared_->hidden.push_back(vadArrayValues(*hidden));
            shared_->cell.push_back(vadArrayValues(*cell));
        }

        DictionaryFeatureProvider outputs;
        for (std::size_t i = 0; i < options.probabilityOutputs.size(); ++i) {
            auto value = MultiArray::make({1, 1}, MultiArrayDataType::float32);
            value->data<float>()[0] = static_cast<float>(i == 0 ? probability : 1.0 - probability);
            outputs.set(options.probabilityOutputs[i], FeatureValue(std::move(value)));
        }
        // Fills a new array and leaves the caller's state as it was. It reads exactly 128 floats,
        // so the given state has to hold that many.
        const auto next = [](const MultiArray& state) {
            auto array = MultiArray::make({1, sileroStateValues}, MultiArrayDataType::float32);
            const float* from = state.data<float>();
            std::transform(from, from + sileroStateValues, array->data<float>(),
                           [](float v) { return v + 1; });
            return array;
        };
        if (!options.hiddenOutput.empty()) {
            outputs.set(options.hiddenOutput, FeatureValue(next(*hidden)));
        }
        if (!options.cellOutput.empty()) {
            outputs.set(options.cellOutput, FeatureValue(next(*cell)));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedSileroModel::Shared> shared_;
};

class ScriptedFsmnPreprocessorBackend : public ModelBackend {
public:
    ScriptedFsmnPreprocessorBackend(std::shared_ptr<ScriptedFsmnModels::Shared> shared, std::string output)
        : shared_(std::move(shared)), output_(std::move(output)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto waveform = inputs.multiArray("waveform");
        const std::size_t length = waveform->count();
        {
            // Both entries are added under one lock, so the same index in the two lists belongs to
            // the same run. An empty waveform is recorded with 0 as its first sample to keep them
            // in step.
            std::lock_guard guard(shared_->mutex);
            shared_->lengths.push_back(length);
            shared_->firstSamples.push_back(length == 0 ? 0.0f
                                                        : static_cast<float>(waveform->number(0) / 32768));
        }
        // Whole frames only: 1000 samples give 6 frames and the last 40 are ignored. The limit is
        // applied after that, and fewer than 160 samples give no frame.
        const std::size_t frames = std::min(length / ScriptedFsmnModels::frameSamples, shared_->maxFrames);
        auto features = MultiArray::make({1, frames, 400}, MultiArrayDataType::float32);
        float* data = features->data<float>();
        for (std::size_t t = 0; t < frames; ++t) {
            // Frame 2, for example, is filled with sample 320. The value is passed on unscaled,
            // since the scorer does the division.
            std::fill_n(data + t * 400, 400,
                        static_cast<float>(waveform->number(t * ScriptedFsmnModels::frameSamples)));
        }
        DictionaryFeatureProvider outputs;
        outputs.set(output_, FeatureValue(std::move(features)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedFsmnModels::Shared> shared_;
    std::string output_;
};

class ScriptedFsmnScorerBackend : public ModelBackend {
public:
    ScriptedFsmnScorerBackend(std::shared_ptr<ScriptedFsmnModels::Shared> shared, std::string output)
        : shared_(std::move(shared)), output_(std::move(output)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto feats = inputs.multiArray("feats");
        const std::size_t frames = feats->shape()[1];
        {
            std::lock_guard guard(shared_->mutex);
            shared_->scorerFrames.push_back(frames);
        }
        auto scores = MultiArray::make({1, frames, 2}, MultiArrayDataType::float32);
        const float* in = feats->data<float>();
        float* out = scores->data<float>();
        for (std::size_t t = 0; t < frames; ++t) {
            // The first of a frame's 400 equal values stands for all of them. A sample of 8192
            // gives silence 0.25 and speech 0.75, so audio has to arrive scaled by 32768 for the
            // scores to match the scripted values.
            const float silence = in[t * 400] / 32768;
            out[2 * t] = silence;
            out[2 * t + 1] = 1 - silence;
        }
        DictionaryFeatureProvider outputs;
        outputs.set(output_, FeatureValue(std::move(scores)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedFsmnModels::Shared> shared_;
    std::string output_;
};

} // namespace

ScriptedSileroModel::ScriptedSileroModel() : ScriptedSileroModel(Options()) {}

ScriptedSileroModel::ScriptedSileroModel(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // Has to come before the registration, as the back end reads its output names from the shared
    // block at each prediction.
    shared_->options = options_;
    backendName_ = registerScriptedBackend<ScriptedSileroBackend>("scripted-vad", "silero", shared_);
    const auto f32 = MultiArrayDataType::float32;
    FakeModelBundle bundle;
    bundle.backend(backendName_)
        .input("audio_input", f32, {1, contextSamples + windowSamples})
        .input("hidden_state", f32, {1, sileroStateValues})
        .input("cell_state", f32, {1, sileroStateValues});
    for (const std::string& name : options_.probabilityOutputs) {
        bundle.output(name, f32, {1, 1});
    }
    // Leaves out the same empty names that predict leaves out, so the declared outputs match the
    // returned ones.
    for (const std::string& name : {options_.hiddenOutput, options_.cellOutput}) {
        if (!name.empty()) {
            bundle.output(name, f32, {1, sileroStateValues});
        }
    }
    bundle_ = bundle.writeCompiled(directory_.path(), "silero-vad-unified-256ms-v6.2.1");
    // Comes last because it needs the bundle on disk, and that bundle names the back end
    // registered above.
    model_ = platform::Model::load(bundle_);
}

// Removes just the registry entry. A back end that a loaded model still holds owns a share of the
// block and can go on using it.
ScriptedSileroModel::~ScriptedSileroModel() {
    platform::ModelBackendRegistry::remove(backendName_);
}

// Holds windows only, without context samples: two values give 8192 samples, and the 64 that
// precede each window have to come from the caller.
std::vector<float> ScriptedSileroModel::signal(const std::vector<float>& windowProbabilities) {
    return constantRuns(windowProbabilities, windowSamples);
}

// Replaces the number of failures still to come instead of adding to it, so 0 cancels them.
void ScriptedSileroModel::failNext(std::size_t count) {
    shared_->failures = count;
}

std::size_t ScriptedSileroModel::calls() const {
    return shared_->calls;
}

// Returns a copy made under the lock, which the caller can read while predictions go on. It is
// empty when recording is off. The three input getters lock separately, so their lists can differ
// in length if a prediction runs between them.
std::vector<std::vector<float>> ScriptedSileroModel::audioInputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->audio;
}

std::vector<std::vector<float>> ScriptedSileroModel::hiddenInputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->hidden;
}

std::vector<std::vector<float>> ScriptedSileroModel::cellInputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->cell;
}

ScriptedFsmnModels::ScriptedFsmnModels() : ScriptedFsmnModels(Options()) {}

ScriptedFsmnModels::ScriptedFsmnModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->maxFrames = options_.maxFrames;
    const auto f32 = MultiArrayDataType::float32;
    // The factories capture this pointer and not the object, so every back end they make writes to
    // the same records.
    auto shared = shared_;
    // Kept as a copy, because adding the second name can reallocate the vector and would leave a
    // reference to the first one dangling.
    const std::string preprocessorName =
        backendNames_.emplace_back(uniqueBackendName("scripted-vad", "fsmn-preprocessor"));
    platform::ModelBackendRegistry::add(
        preprocessorName, [shared, output = options_.featuresOutput](const ModelBackendContext&) {
            return std::make_unique<ScriptedFsmnPreprocessorBackend>(shared, output);
        });
    const std::string scorerName =
        backendNames_.emplace_back(uniqueBackendName("scripted-vad", "fsmn-scorer"));
    platform::ModelBackendRegistry::add(
        scorerName, [shared, output = options_.scoresOutput](const ModelBackendContext&) {
            return std::make_unique<ScriptedFsmnScorerBackend>(shared, output);
        });

    // The frame count is declared as 0 here, and the back ends take the real one from the array
    // they get. The width of 400 has to agree in both bundles and in both predict methods.
    FakeModelBundle preprocessor;
    preprocessor.backend(preprocessorName)
        .input("waveform", f32, {1, 0})
        .output(options_.featuresOutput, f32, {1, 0, 400});
    // Only the preprocessor can be written as a package; the scorer is compiled in either case.
    if (options_.preprocessorAsPackage) {
        preprocessor.writePackage(folder(), "FsmnVadPreprocessor");
    } else {
        preprocessor.writeCompiled(folder(), "FsmnVadPreprocessor");
    }
    FakeModelBundle scorer;
    scorer.backend(scorerName).input("feats", f32, {1, 0, 400}).output(options_.scoresOutput, f32, {1, 0, 2});
    scorer.writeCompiled(folder(), "FsmnVad");
}

ScriptedFsmnModels::~ScriptedFsmnModels() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// The values are not scaled here, so a caller who wants 0.25 back as silence has to multiply the
// samples by 32768 on the way to the preprocessor.
std::vector<float> ScriptedFsmnModels::signal(const std::vector<float>& frameSilence) {
    return constantRuns(frameSilence, frameSamples);
}

std::vector<float> ScriptedFsmnModels::chunkFirstSamples() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->firstSamples;
}

std::vector<std::size_t> ScriptedFsmnModels::chunkLengths() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->lengths;
}

// Recorded by the scorer itself, so it shows how many frames were really handed on, which may
// differ from what the preprocessor gave.
std::vector<std::size_t> ScriptedFsmnModels::scorerFrames() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->scorerFrames;
}

} // namespace tamsel::testing
