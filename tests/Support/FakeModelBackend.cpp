/*
 * Registers a model back end whose answers come from the test. The registry's factory makes a
 * ScriptedBackend for each loaded model, and all of them share one state with the FakeModelBackend
 * that the test holds. A prediction records its inputs in that state, then answers from the queue
 * or, when that is empty, from the script. One mutex guards what changes in the state, and it is
 * released before any script runs.
 */
#include "tests/Support/FakeModelBackend.h"

#include <atomic>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelBackendRegistry.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackendContext;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Owned jointly by the FakeModelBackend, the registered factory and each loaded back end, so it
// lives until the last of them is gone. The name is set once, before registration, and is read
// without the lock.
struct FakeModelBackend::Shared {
    std::string name;
    mutable std::mutex mutex;
    std::deque<Outputs> queue;
    Script script;
    bool acceptsOutputBackings = true;
    std::vector<Call> calls;
};

namespace {

class ScriptedBackend : public platform::ModelBackend {
public:
    ScriptedBackend(std::shared_ptr<FakeModelBackend::Shared> shared, ModelBackendContext context)
        : shared_(std::move(shared)), context_(std::move(context)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers* state) override {
        FakeModelBackend::Call call{context_.functionName, {}, state != nullptr};
        for (const auto& [name, value] : inputs.dictionary()) {
            // Each input must hold a multi-array, as the pointer is used unchecked. The values are
            // copied, so later changes to the caller's arrays do not alter the record.
            const auto& array = *value.multiArrayValue();
            call.inputs.emplace(name, FakeModelBackend::RecordedArray{array.shape(), array.dataType(),
                                                                      FakeModelBackend::values(array)});
        }
        std::optional<FakeModelBackend::Outputs> queued;
        FakeModelBackend::Script script;
        std::size_t index = 0;
        {
            std::lock_guard guard(shared_->mutex);
            // The index counts earlier calls over all models on this back end, not per model.
            // Taking it under the same lock as the push gives each call its own number, starting
            // at 0.
            index = shared_->calls.size();
            shared_->calls.push_back(std::move(call));
            if (!shared_->queue.empty()) {
                queued = std::move(shared_->queue.front());
                shared_->queue.pop_front();
            } else {
                // The script is copied out and run without the lock, so it may itself call
                // enqueue() or calls(), which take the same mutex.
                script = shared_->script;
            }
        }
        // The request holds references to this call's inputs and context, so a script must not
        // keep it after returning.
        FakeModelBackend::Request request{inputs, state, context_, index};
        if (queued)
            return fromValues(request, *queued);
        if (script)
            return script(request);
        // The call is already recorded at this point, so calls() includes it even though it
        // failed.
        throw platform::Error(fmt::format("{}: nothing scripted for call {}", shared_->name, index));
    }

    bool acceptsOutputBackings() const override {
        std::lock_guard guard(shared_->mutex);
        return shared_->acceptsOutputBackings;
    }

private:
    DictionaryFeatureProvider fromValues(const FakeModelBackend::Request& request,
                                         const FakeModelBackend::Outputs& values) const {
        DictionaryFeatureProvider outputs;
        // Going through the declared outputs gives the model all of them, in their declared
        // shapes. For outputs "a" and "b" and the values {"a": {1, 2}}, "b" is built from an empty
        // list.
        for (const auto& [name, description] : context_.description.outputDescriptionsByName) {
            auto given = values.find(name);
            outputs.set(name, FeatureValue(request.output(name, given == values.end() ? std::vector<double>{}
                                                                                      : given->second)));
        }
        // A name the model does not declare is an error, so a misspelt output in a test cannot
        // pass unnoticed as zeros.
        for (const auto& entry : values) {
            if (!context_.description.outputDescriptionsByName.contains(entry.first))
                throw platform::Error(
                    fmt::format("{}: the model has no output \"{}\"", shared_->name, entry.first));
        }
        return outputs;
    }

    std::shared_ptr<FakeModelBackend::Shared> shared_;
    ModelBackendContext context_;
};

std::string uniqueName() {
    // The counter is atomic, so back ends made on several threads get different names:
    // "fake-model-0", "fake-model-1" and so on.
    static std::atomic<int> next{0};
    return fmt::format("fake-model-{}", next++);
}

} // namespace

std::shared_ptr<MultiArray> FakeModelBackend::Request::output(const std::string& name,
                                                              const std::vector<double>& values) const {
    auto found = context.description.outputDescriptionsByName.find(name);
    if (found == context.description.outputDescriptionsByName.end())
        throw platform::Error(fmt::format("The fake model has no output \"{}\"", name));
    return output(name, found->second.multiArrayConstraint->shape, values);
}

std::shared_ptr<MultiArray> FakeModelBackend::Request::output(const std::string& name,
                                                              std::vector<std::size_t> shape,
                                                              const std::vector<double>& values) const {
    auto found = context.description.outputDescriptionsByName.find(name);
    if (found == context.description.outputDescriptionsByName.end())
        throw platform::Error(fmt::format("The fake model has no output \"{}\"", name));
    // Just the element type comes from the declaration; the given shape is not compared with the
    // declared one.
    return FakeModelBackend::array(found->second.multiArrayConstraint->dataType, std::move(shape), values);
}

FakeModelBackend::FakeModelBackend() : shared_(std::make_shared<Shared>()) {
    shared_->name = uniqueName();
    // The factory captures the shared state and not `this`, which is why loaded models can outlive
    // this object.
    platform::ModelBackendRegistry::add(shared_->name,
                                        [shared = shared_](const ModelBackendContext& context) {
                                            return std::make_unique<ScriptedBackend>(shared, context);
                                        });
}

FakeModelBackend::~FakeModelBackend() {
    // This ends the registration alone; the state stays with the models that still hold it.
    platform::ModelBackendRegistry::remove(shared_->name);
}

const std::string& FakeModelBackend::name() const {
    return shared_->name;
}

void FakeModelBackend::enqueue(Outputs outputs) {
    std::lock_guard guard(shared_->mutex);
    shared_->queue.push_back(std::move(outputs));
}

void FakeModelBackend::setScript(Script script) {
    std::lock_guard guard(shared_->mutex);
    shared_->script = std::move(script);
}

void FakeModelBackend::setAcceptsOutputBackings(bool accepts) {
    std::lock_guard guard(shared_->mutex);
    shared_->acceptsOutputBackings = accepts;
}

std::vector<FakeModelBackend::Call> FakeModelBackend::calls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->calls;
}

std::shared_ptr<MultiArray> FakeModelBackend::array(MultiArrayDataType dataType,
                                                    std::vector<std::size_t> shape,
                                                    const std::vector<double>& values) {
    auto result = MultiArray::make(std::move(shape), dataType);
    // A shape of 2 by 3 has 6 elements: 7 values throw, while 2 values set the first two elements
    // and leave the rest as make() created them.
    if (values.size() > result->count())
        throw platform::Error(
            fmt::format("{} values do not fit an array of {} elements", values.size(), result->count()));
    for (std::size_t i = 0; i < values.size(); ++i)
        result->setNumber(i, values[i]);
    return result;
}

// Elements of any type are read as doubles in index order, the same order array() writes them in.
std::vector<double> FakeModelBackend::values(const MultiArray& array) {
    std::vector<double> result(array.count());
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = array.number(i);
    return result;
}

} // namespace tamsel::testing
