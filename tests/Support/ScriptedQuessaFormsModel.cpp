#include "tests/Support/ScriptedQuessaFormsModel.h"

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

// The back end holds this by shared pointer, so it stays valid for as long as a back end instance
// does. The options are set before registration and only read afterwards, so the mutex guards just
// the calls.
struct ScriptedQuessaFormsModel::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<Call> calls;
};

namespace {

// Flattens the array in storage order and drops its shape. The elements must be int32, since the
// buffer is read directly and not converted.
std::vector<std::int32_t> formsInts(const MultiArray& array) {
    const std::int32_t* values = array.data<std::int32_t>();
    return {values, values + array.count()};
}

class ScriptedQuessaFormsBackend : public ModelBackend {
public:
    explicit ScriptedQuessaFormsBackend(std::shared_ptr<ScriptedQuessaFormsModel::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        {
            std::lock_guard guard(shared_->mutex);
            shared_->calls.push_back({formsInts(*inputs.multiArray("context_ids")),
                                      formsInts(*inputs.multiArray("option_ids")),
                                      formsInts(*inputs.multiArray("option_mask"))});
        }
        DictionaryFeatureProvider outputs;
        // Both outputs take the same shape and type from the options. Values fill the array from
        // the front: surplus ones are dropped, and with too few the remaining elements are not
        // written here. Going through setNumber lets the same float list serve whatever output
        // type was chosen.
        const auto emit = [&](const std::string& name, const std::vector<float>& values) {
            auto array = MultiArray::make(options.outputShape, options.outputType);
            for (std::size_t i = 0; i < std::min(values.size(), array->count()); ++i) {
                array->setNumber(i, values[i]);
            }
            outputs.set(name, FeatureValue(array));
        };
        emit("logits", options.logits);
        if (options.declaresProbabilities) {
            emit("probabilities", options.probabilities);
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedQuessaFormsModel::Shared> shared_;
};

// The compiled bundle and the package are both built here, so they declare the same interface and
// run on the same back end.
FakeModelBundle formsBundle(const ScriptedQuessaFormsModel::Options& options, const std::string& backend) {
    const auto i32 = MultiArrayDataType::int32;
    FakeModelBundle bundle;
    bundle.backend(backend)
        .input("context_ids", i32, {1, 224})
        .input("option_ids", i32, options.optionIdsShape.value_or(std::vector<std::size_t>{1, 32, 96}))
        .input("option_mask", i32, {1, 32})
        .output("logits", options.outputType, options.outputShape);
    if (!options.extraInput.empty()) {
        bundle.input(options.extraInput, i32, {1});
    }
    if (options.declaresProbabilities) {
        bundle.output("probabilities", options.outputType, options.outputShape);
    }
    return bundle;
}

} // namespace

ScriptedQuessaFormsModel::ScriptedQuessaFormsModel() : ScriptedQuessaFormsModel(Options()) {}

ScriptedQuessaFormsModel::ScriptedQuessaFormsModel(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // The state must be filled before the back end is registered, and the bundle can only be
    // written once the registered name is known.
    shared_->options = options_;
    backendName_ = registerScriptedBackend<ScriptedQuessaFormsBackend>("scripted-forms", "scorer", shared_);
    formsBundle(options_, backendName_).writeCompiled(folder(), "quessa_forms_fp16_options32");
}

ScriptedQuessaFormsModel::~ScriptedQuessaFormsModel() {
    platform::ModelBackendRegistry::remove(backendName_);
}

std::filesystem::path ScriptedQuessaFormsModel::compiledModel() const {
    return folder() / "quessa_forms_fp16_options32.mlmodelc";
}

std::filesystem::path ScriptedQuessaFormsModel::writePackage(const std::filesystem::path& folder,
                                                             const std::string& name) const {
    return formsBundle(options_, backendName_).writePackage(folder, name);
}

// Returns a copy taken under the lock, so a later prediction doesn't change what the caller holds.
std::vector<ScriptedQuessaFormsModel::Call> ScriptedQuessaFormsModel::calls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->calls;
}

} // namespace tamsel::testing
