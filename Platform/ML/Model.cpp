/*
 * Loads a model bundle and runs predictions on its back end, checking what goes in and what comes
 * out. load() reads the manifest, picks the description for the configured function and creates
 * the back end. Every prediction then passes through predict(), which checks inputs, state and
 * output backings, runs the back end, checks its outputs and copies them into the caller's
 * backings. The model's mutex lets one prediction at a time into the back end, and a state is
 * locked after it, for the rest of the call.
 */
#include "Platform/ML/Model.h"

#include <fmt/format.h>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/ModelCompiler.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Why an array does not fit a multi-array description, or nullopt when it does.
std::optional<std::string> mismatch(const MultiArray& array, const MultiArrayConstraint& constraint) {
    if (array.dataType() != constraint.dataType) {
        return fmt::format("it holds {} elements, not {}", array.dataType().name(),
                           constraint.dataType.name());
    }
    if (!constraint.accepts(array.shape())) {
        // The message shows the default shape even when enumerated shapes or ranges made the
        // decision.
        return fmt::format("shape {} does not fit {}", MultiArrayLayout::text(array.shape()),
                           MultiArrayLayout::text(constraint.shape));
    }
    return std::nullopt;
}

} // namespace

Model::Model(fs::path bundle, ModelConfiguration configuration, ModelDescription description,
             std::string backendName, std::unique_ptr<ModelBackend> backend)
    : bundle_(std::move(bundle)), configuration_(std::move(configuration)),
      description_(std::move(description)), backendName_(std::move(backendName)),
      backend_(std::move(backend)) {}

std::shared_ptr<Model> Model::load(const fs::path& bundle, const ModelConfiguration& configuration) {
    ModelManifest manifest = ModelManifest::readBundle(bundle);
    ModelDescription description = manifest.descriptionFor(configuration.functionName, bundle);
    // Stays null when the manifest names no back end or the registry finds none by that name.
    // Loading still succeeds, and predict() throws backendUnavailable later.
    std::unique_ptr<ModelBackend> backend;
    if (manifest.backend) {
        if (auto factory = ModelBackendRegistry::find(*manifest.backend)) {
            backend = (*factory)(
                ModelBackendContext{bundle, manifest.resolvedFunctionName(configuration.functionName),
                                    description, configuration, manifest.onnx});
        }
    }
    return std::shared_ptr<Model>(new Model(bundle, configuration, std::move(description),
                                            manifest.backend.value_or(""), std::move(backend)));
}

fs::path Model::compileModel(const fs::path& source) {
    return ModelCompiler::compile(source);
}

std::shared_ptr<ModelState> Model::makeState() const {
    // Built from the same descriptions that checkState() later compares the buffers with.
    return std::make_shared<ModelState>(description_.stateDescriptionsByName);
}

DictionaryFeatureProvider Model::prediction(const FeatureProvider& input,
                                            const PredictionOptions& options) const {
    return predict(input, nullptr, options);
}

DictionaryFeatureProvider Model::prediction(const FeatureProvider& input, ModelState& state,
                                            const PredictionOptions& options) const {
    return predict(input, &state, options);
}

std::vector<DictionaryFeatureProvider> Model::predictions(const ArrayBatchProvider& batch,
                                                          const PredictionOptions& options) const {
    // A batch of one may use backings, as no later entry overwrites them.
    if (batch.count() > 1 && !options.outputBackings.empty()) {
        throw ModelError::outputBackingRefused(bundle_, options.outputBackings.begin()->first,
                                               "a batch would write every entry into the same array");
    }
    std::vector<DictionaryFeatureProvider> results;
    results.reserve(batch.count());
    for (std::size_t i = 0; i < batch.count(); ++i) {
        // Each entry takes the model lock anew, so predictions from other threads may run in
        // between. No state is passed, so a model that declares states throws stateRequired here.
        // An error in one entry discards the results of those before it.
        results.push_back(predict(batch.features(i), nullptr, options));
    }
    return results;
}

DictionaryFeatureProvider Model::predict(const FeatureProvider& input, ModelState* state,
                                         const PredictionOptions& options) const {
    if (!backend_) {
        throw ModelError::backendUnavailable(bundle_, backendName_);
    }
    // The checks before the lock let a bad call fail without waiting for a running prediction.
    DictionaryFeatureProvider inputs = checkedInputs(input);
    if (!description_.stateDescriptionsByName.empty() && state == nullptr) {
        throw ModelError::stateRequired(bundle_);
    }
    checkBackings(options);

    // Held until the function returns, so checking and copying the outputs also finish before the
    // next prediction starts.
    std::lock_guard modelGuard(mutex_);
    std::unique_lock<std::mutex> stateGuard;
    if (state != nullptr) {
        // The model's own mutex would not stop another model from using the same state, so the
        // state has a lock of its own. Its buffers are checked only once that lock is held.
        stateGuard = std::unique_lock(state->mutex_);
        checkState(*state);
    }
    // The back end gets the state's own buffers, not copies. An error thrown after this call does
    // not undo what it wrote there.
    DictionaryFeatureProvider outputs =
        backend_->predict(inputs, state != nullptr ? &state->buffers_ : nullptr);
    checkOutputs(outputs);
    return bindBackings(outputs, options);
}

// Gathers just the declared inputs: further names in `input` are ignored, not refused. The values
// share the caller's arrays, so their elements must not change while the prediction runs.
DictionaryFeatureProvider Model::checkedInputs(const FeatureProvider& input) const {
    DictionaryFeatureProvider inputs;
    for (const auto& [name, description] : description_.inputDescriptionsByName) {
        auto value = input.featureValue(name);
        if (!value) {
            throw ModelError::invalidInput(bundle_, name, "the input is missing");
        }
        if (auto problem = mismatch(*value->multiArrayValue(), *description.multiArrayConstraint)) {
            throw ModelError::invalidInput(bundle_, name, *problem);
        }
        inputs.set(name, *value);
    }
    return inputs;
}

// Runs before the back end, so a backing refused here leaves the state and the caller's arrays
// untouched. Needs a back end, which predict() has already tested for.
void Model::checkBackings(const PredictionOptions& options) const {
    if (options.outputBackings.empty()) {
        return;
    }
    if (!backend_->acceptsOutputBackings()) {
        throw ModelError::outputBackingRefused(bundle_, options.outputBackings.begin()->first,
                                               "this model does not write into caller arrays");
    }
    for (const auto& [name, backing] : options.outputBackings) {
        auto declared = description_.outputDescriptionsByName.find(name);
        if (declared == description_.outputDescriptionsByName.end()) {
            throw ModelError::outputBackingRefused(bundle_, name, "the model has no such output");
        }
        if (!backing) {
            throw ModelError::outputBackingRefused(bundle_, name, "no array was given");
        }
        if (auto problem = mismatch(*backing, *declared->second.multiArrayConstraint)) {
            throw ModelError::outputBackingRefused(bundle_, name, *problem);
        }
        for (const auto& [otherName, other] : options.outputBackings) {
            // Comparing names tests each pair once and no backing against itself: of "a" and "b",
            // only "b" is tested against "a". Overlapping backings are refused because writing one
            // output would overwrite part of the other.
            if (otherName < name && other && backing->overlaps(*other)) {
                throw ModelError::outputBackingRefused(
                    bundle_, name, fmt::format("it shares memory with the backing of \"{}\"", otherName));
            }
        }
    }
}

void Model::checkState(const ModelState& state) const {
    for (const auto& [name, description] : description_.stateDescriptionsByName) {
        auto buffer = state.buffers_.find(name);
        if (buffer == state.buffers_.end()) {
            throw ModelError::stateMismatch(bundle_, name, "is missing");
        }
        const StateConstraint& constraint = *description.stateConstraint;
        // Shapes must be equal here: a 0 in bufferShape stands for no other size, unlike in a
        // multi-array's default shape. Buffers the model does not declare are not looked at.
        if (buffer->second->dataType() != constraint.dataType ||
            buffer->second->shape() != constraint.bufferShape) {
            throw ModelError::stateMismatch(bundle_, name, "has another shape or element type");
        }
    }
}

// Looks both ways: the first loop finds undeclared outputs, the second missing or ill-fitting
// ones. If "a" and "b" are declared and "a" and "c" come back, "c" is reported first.
void Model::checkOutputs(const DictionaryFeatureProvider& outputs) const {
    for (const auto& [name, value] : outputs.dictionary()) {
        if (!description_.outputDescriptionsByName.contains(name)) {
            throw ModelError::invalidOutput(bundle_, name, "the model declares no such output");
        }
    }
    for (const auto& [name, description] : description_.outputDescriptionsByName) {
        auto array = outputs.multiArray(name);
        if (!array) {
            throw ModelError::invalidOutput(bundle_, name, "the output is missing");
        }
        if (auto problem = mismatch(*array, *description.multiArrayConstraint)) {
            throw ModelError::invalidOutput(bundle_, name, *problem);
        }
    }
}

DictionaryFeatureProvider Model::bindBackings(const DictionaryFeatureProvider& outputs,
                                              const PredictionOptions& options) const {
    if (options.outputBackings.empty()) {
        return outputs;
    }
    // All or nothing: every backing must match its output's actual shape before any is written.
    for (const auto& [name, backing] : options.outputBackings) {
        // Not null, since checkBackings() found the name among the declared outputs and
        // checkOutputs() found an array for each of those.
        const auto produced = outputs.multiArray(name);
        // Two shapes can both meet the constraint and still differ: with a default shape of {1,
        // 0}, an output of {1, 5} and a backing of {1, 8} both pass the earlier checks.
        if (produced->shape() != backing->shape()) {
            throw ModelError::outputBackingRefused(
                bundle_, name,
                fmt::format("the output has shape {}", MultiArrayLayout::text(produced->shape())));
        }
    }
    // An output that shares memory with a backing (a back end may hand back an input array
    // that is also a backing) is copied aside first, so no write changes a value still to be read.
    DictionaryFeatureProvider result;
    for (const auto& [name, value] : outputs.dictionary()) {
        const auto& array = value.multiArrayValue();
        bool shared = false;
        for (const auto& entry : options.outputBackings) {
            // Every backing counts, not just the one of the same name: filling the backing of "a"
            // could otherwise overwrite the values of "b" before they are read.
            shared = shared || array->overlaps(*entry.second);
        }
        result.set(name, shared ? FeatureValue(cloneMultiArray(*array)) : value);
    }
    for (const auto& [name, backing] : options.outputBackings) {
        // Reads from `result`, not `outputs`, because only `result` holds the arrays copied aside.
        // Element types agree, as both arrays were checked against the same constraint.
        copyElements(*result.multiArray(name), *backing);
        // The caller finds its own array in the result, while outputs without a backing keep the
        // array set above.
        result.set(name, FeatureValue(backing));
    }
    return result;
}

} // namespace platform
