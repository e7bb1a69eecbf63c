/*
 * Writes a fake preprocessor and a fake embedding model to a temporary folder and backs both with
 * scripted code. The constructor registers the two back ends first, because the bundles refer to
 * them by name. Each prediction records its input in the shared state, which the accessors copy
 * out under the same mutex. The preprocessor echoes its waveform, so a test can follow the same
 * numbers into the embedding model's input.
 */
#include "tests/Support/ScriptedCampPlusModels.h"

#include <mutex>

#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Held jointly by the models object, the registered factories and the back ends, so a back end
// that outlives the models object still has valid state. The options are set before registration
// and then only read, so the mutex is needed just for the two recordings.
struct ScriptedCampPlusModels::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<std::vector<float>> waveforms;
    std::vector<std::vector<float>> features;
};

namespace {

std::vector<float> campPlusValues(const MultiArray& array) {
    const std::vector<double> values = FakeModelBackend::values(array);
    return {values.begin(), values.end()};
}

std::shared_ptr<MultiArray> campPlusRow(const std::vector<float>& values) {
    // The leading 1 is the batch dimension: three values make an array of shape [1, 3].
    auto array = MultiArray::make({1, values.size()}, MultiArrayDataType::float32);
    std::copy(values.begin(), values.end(), array->data<float>());
    return array;
}

class ScriptedCampPlusPreprocessorBackend : public ModelBackend {
public:
    explicit ScriptedCampPlusPreprocessorBackend(std::shared_ptr<ScriptedCampPlusModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        std::vector<float> waveform = campPlusValues(*inputs.multiArray("waveform"));
        DictionaryFeatureProvider outputs;
        // The output is built before the waveform is moved into the recording; the other way round
        // it would echo an emptied vector.
        outputs.set(shared_->options.featuresOutput, FeatureValue(campPlusRow(waveform)));
        std::lock_guard guard(shared_->mutex);
        shared_->waveforms.push_back(std::move(waveform));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedCampPlusModels::Shared> shared_;
};

class ScriptedCampPlusEmbeddingBackend : public ModelBackend {
public:
    explicit ScriptedCampPlusEmbeddingBackend(std::shared_ptr<ScriptedCampPlusModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        {
            // The lock covers the recording alone; the answer below comes from options that no
            // longer change.
            std::lock_guard guard(shared_->mutex);
            shared_->features.push_back(campPlusValues(*inputs.multiArray("feats")));
        }
        DictionaryFeatureProvider outputs;
        outputs.set(shared_->options.embeddingOutput, FeatureValue(campPlusRow(shared_->options.embedding)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedCampPlusModels::Shared> shared_;
};

} // namespace

ScriptedCampPlusModels::ScriptedCampPlusModels() : ScriptedCampPlusModels(Options()) {}

ScriptedCampPlusModels::ScriptedCampPlusModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // Must come before the registrations below, since a back end reads its port names and
    // embedding from here.
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    // Kept as a copy: emplace_back returns a reference into the vector, which the second
    // emplace_back may invalidate by reallocating.
    const std::string preprocessorName =
        backendNames_.emplace_back(registerScriptedBackend<ScriptedCampPlusPreprocessorBackend>(
            "scripted-campplus", "preprocessor", shared_));
    const std::string modelName = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedCampPlusEmbeddingBackend>("scripted-campplus", "model", shared_));
    FakeModelBundle preprocessor;
    // The output is declared under the same option that predict() uses, so a renamed port is
    // consistent in the bundle and in the result.
    preprocessor.backend(preprocessorName)
        .input("waveform", f32, {1, 0})
        .output(options_.featuresOutput, f32, {1, 0});
    if (options_.preprocessorAsPackage) {
        preprocessor.writePackage(folder(), "CamPlusPreprocessor");
    } else {
        preprocessor.writeCompiled(folder(), "CamPlusPreprocessor");
    }
    FakeModelBundle()
        .backend(modelName)
        .input("feats", f32, {1, 0})
        .output(options_.embeddingOutput, f32, {1, 0})
        .writeCompiled(folder(), "CamPlusPlus");
}

ScriptedCampPlusModels::~ScriptedCampPlusModels() {
    // Takes the names out of the process-wide registry, which would otherwise keep the factories
    // and, through them, the shared state.
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

std::vector<std::vector<float>> ScriptedCampPlusModels::waveforms() const {
    // Returns a copy made under the lock, so the caller can read it while predictions go on.
    std::lock_guard guard(shared_->mutex);
    return shared_->waveforms;
}

std::vector<std::vector<float>> ScriptedCampPlusModels::features() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->features;
}

} // namespace tamsel::testing
