/*
 * Swaps the registered ONNX factory for one that calls the original and wraps the back end it
 * returns. The wrapper notes input shapes and then forwards the prediction, while thread counts
 * are noted once, at creation. Factory, wrappers and recorder share one record through a shared
 * pointer, so a wrapper that outlives the recorder still has somewhere to write.
 */
#include "tests/Support/OnnxBackendRecorder.h"

#include <memory>
#include <string>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/Onnx/OnnxBackend.h"

namespace tamsel::testing {

namespace {

const std::string onnx{platform::onnxBackendName};

} // namespace

// The mutex guards both maps, since predictions may write while a test reads. Thread counts are
// keyed by bundle, axes by bundle and input name.
struct OnnxBackendRecorder::Shared {
    mutable std::mutex mutex;
    std::map<std::string, std::vector<int>> threads;
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> timeAxes;
};

namespace {

class Recorded : public platform::ModelBackend {
public:
    Recorded(std::unique_ptr<platform::ModelBackend> inner, std::string bundle,
             std::shared_ptr<OnnxBackendRecorder::Shared> shared)
        : inner_(std::move(inner)), bundle_(std::move(bundle)), shared_(std::move(shared)) {}

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                const platform::ModelState::Buffers* state) override {
        {
            // The lock ends with this block, so it is not held while the model runs. Noting comes
            // first, so a prediction that throws is recorded too.
            std::lock_guard lock(shared_->mutex);
            for (const std::string& name : inputs.featureNames()) {
                const auto array = inputs.multiArray(name);
                // An input of shape [1, 128, 300] adds 300; a scalar has no last axis and is
                // skipped.
                if (array && !array->shape().empty()) {
                    shared_->timeAxes[{bundle_, name}].push_back(array->shape().back());
                }
            }
        }
        return inner_->predict(inputs, state);
    }
    bool acceptsOutputBackings() const override { return inner_->acceptsOutputBackings(); }

private:
    std::unique_ptr<platform::ModelBackend> inner_;
    std::string bundle_;
    std::shared_ptr<OnnxBackendRecorder::Shared> shared_;
};

} // namespace

// The ONNX back end must already be registered, because the lookup is dereferenced at once. The
// original is copied before its entry is removed, for the new factory to call and the destructor
// to put back.
OnnxBackendRecorder::OnnxBackendRecorder()
    : onnx_(*platform::ModelBackendRegistry::find(onnx)), shared_(std::make_shared<Shared>()) {
    platform::ModelBackendRegistry::remove(onnx);
    platform::ModelBackendRegistry::add(
        onnx, [inner = onnx_, shared = shared_](const platform::ModelBackendContext& context) {
            std::unique_ptr<platform::ModelBackend> backend = inner(context);
            const std::string bundle = context.bundle.filename().string();
            // A back end of another type is still wrapped, but leaves no thread count.
            if (const auto* session = dynamic_cast<const platform::onnx::OnnxBackend*>(backend.get())) {
                std::lock_guard lock(shared->mutex);
                shared->threads[bundle].push_back(session->threadCount());
            }
            return std::unique_ptr<platform::ModelBackend>(
                std::make_unique<Recorded>(std::move(backend), bundle, shared));
        });
}

OnnxBackendRecorder::~OnnxBackendRecorder() {
    platform::ModelBackendRegistry::remove(onnx);
    platform::ModelBackendRegistry::add(onnx, onnx_);
}

// Returns a copy made under the lock; a bundle that was never loaded gives an empty list.
std::vector<int> OnnxBackendRecorder::sessionThreads(const std::string& bundle) const {
    std::lock_guard lock(shared_->mutex);
    const auto found = shared_->threads.find(bundle);
    return found == shared_->threads.end() ? std::vector<int>{} : found->second;
}

std::vector<std::size_t> OnnxBackendRecorder::inputTimeAxes(const std::string& bundle,
                                                            const std::string& input) const {
    std::lock_guard lock(shared_->mutex);
    const auto found = shared_->timeAxes.find({bundle, input});
    return found == shared_->timeAxes.end() ? std::vector<std::size_t>{} : found->second;
}

} // namespace tamsel::testing
