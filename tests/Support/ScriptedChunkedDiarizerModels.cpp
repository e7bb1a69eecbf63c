/*
 * Writes a segmentation and an embedding bundle into a temporary folder and runs them on back ends
 * whose answers come from test callbacks. The fixture and both back ends share one state object
 * holding the options, the call counters and the recorded inputs, so the accessors see what
 * predictions did and the state outlives whichever owner goes first. A prediction takes its call
 * index, records its inputs if asked, runs the callback or a default, and fits the result to the
 * declared shape. Predictions may run concurrently: the counters are atomic and a mutex guards the
 * recordings.
 */
#include "tests/Support/ScriptedChunkedDiarizerModels.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBackend.h"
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

// Returns a copy narrowed from double, so a recording doesn't depend on the input array staying
// alive or unchanged.
std::vector<float> chunkedLogicalValues(const MultiArray& array) {
    const std::vector<double> values = FakeModelBackend::values(array);
    return {values.begin(), values.end()};
}

// An array of the shape and type with the leading values set, the rest 0.
std::shared_ptr<MultiArray> chunkedOutput(const std::vector<std::size_t>& shape, MultiArrayDataType type,
                                          const std::vector<float>& values) {
    auto array = MultiArray::make(shape, type);
    // A script may return more or fewer values than the declared shape holds; the surplus is
    // dropped, so a test can declare a small or odd shape without changing its script.
    const std::size_t count = std::min(values.size(), array->count());
    // Direct float access fits float32 storage alone; other types go element by element through
    // `setNumber`.
    if (type == MultiArrayDataType::float32) {
        std::copy_n(values.begin(), count, array->data<float>());
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            array->setNumber(i, values[i]);
        }
    }
    return array;
}

} // namespace

// The options are filled in before the back ends are registered and just read afterwards, so they
// need no lock. The mutex covers the three vectors.
struct ScriptedChunkedDiarizerModels::Shared {
    Options options;
    std::atomic<std::size_t> segmentationCalls{0};
    std::atomic<std::size_t> embeddingCalls{0};
    mutable std::mutex mutex;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<float>> waveforms;
    std::vector<std::vector<float>> masks;
};

namespace {

class ScriptedSegmentationBackend : public ModelBackend {
public:
    explicit ScriptedSegmentationBackend(std::shared_ptr<ScriptedChunkedDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // Taking the old value and advancing the counter is one atomic step, so concurrent calls
        // get different indexes. The recording is locked separately, so under concurrency its
        // order can differ from the indexes.
        const std::size_t call = shared_->segmentationCalls++;
        const auto& options = shared_->options;
        if (options.recordsCalls) {
            // Converted before the lock is taken, which keeps other predictions from waiting on
            // the copy of the audio.
            auto audio = chunkedLogicalValues(*inputs.multiArray("audio"));
            std::lock_guard guard(shared_->mutex);
            shared_->audio.push_back(std::move(audio));
        }
        // The default gives 589 × 7 = 4123 scores with class 0 winning in each frame;
        // `chunkedOutput` then cuts or pads them to the declared shape.
        const std::vector<float> scores =
            options.segmentation
                ? options.segmentation(call)
                : ScriptedChunkedDiarizerModels::powersetScores([](std::size_t) { return 0; });
        DictionaryFeatureProvider outputs;
        outputs.set(options.segmentsOutput,
                    FeatureValue(chunkedOutput(options.segmentsShape, options.segmentsType, scores)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedChunkedDiarizerModels::Shared> shared_;
};

class ScriptedEmbeddingBackend : public ModelBackend {
public:
    explicit ScriptedEmbeddingBackend(std::shared_ptr<ScriptedChunkedDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const std::size_t call = shared_->embeddingCalls++;
        const auto& options = shared_->options;
        const MultiArray& maskArray = *inputs.multiArray("mask");
        // The frame count comes from the array received, as the bundle declares the mask's second
        // dimension as 0.
        const std::size_t frames = maskArray.shape()[1];
        std::vector<float> mask(frames);
        // The first `frames` numbers are row 0: of a [3, 589] mask, indexes 0 to 588 of 1767. The
        // script sees this row alone, while the recording keeps all three.
        for (std::size_t f = 0; f < frames; ++f) {
            mask[f] = static_cast<float>(maskArray.number(f));
        }
        if (options.recordsCalls) {
            auto waveform = chunkedLogicalValues(*inputs.multiArray("waveform"));
            auto masks = chunkedLogicalValues(maskArray);
            // Both inputs are added under one lock, so entry i of the waveforms and entry i of the
            // masks belong to the same call.
            std::lock_guard guard(shared_->mutex);
            shared_->waveforms.push_back(std::move(waveform));
            shared_->masks.push_back(std::move(masks));
        }
        // The default fills 256 values. With the default shape [3, 256] that is row 0; rows 1 and
        // 2 stay 0.
        const std::vector<float> embedding =
            options.embedding ? options.embedding(call, mask)
                              : std::vector<float>(ScriptedChunkedDiarizerModels::embeddingSize, 0.1f);
        DictionaryFeatureProvider outputs;
        outputs.set(
            options.embeddingOutput,
            FeatureValue(chunkedOutput(options.embeddingShape, MultiArrayDataType::float32, embedding)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedChunkedDiarizerModels::Shared> shared_;
};

} // namespace

ScriptedChunkedDiarizerModels::ScriptedChunkedDiarizerModels() : ScriptedChunkedDiarizerModels(Options()) {}

ScriptedChunkedDiarizerModels::ScriptedChunkedDiarizerModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    // The name is copied, not bound by reference, because the next `emplace_back` may reallocate
    // the vector.
    const std::string segmentation = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedSegmentationBackend>("scripted-chunked", "segmentation", shared_));
    const std::string embedding = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedEmbeddingBackend>("scripted-chunked", "embedding", shared_));
    // The declaration uses the same name, type and shape from the options as the array `predict`
    // builds, so the two agree even when a test sets unusual ones.
    FakeModelBundle()
        .backend(segmentation)
        .input("audio", f32, {1, 1, 160000})
        .output(options_.segmentsOutput, options_.segmentsType, options_.segmentsShape)
        .writeCompiled(folder(), "pyannote_segmentation");
    FakeModelBundle()
        .backend(embedding)
        .input("waveform", f32, {3, 160000})
        .input("mask", f32, {3, 0})
        .output(options_.embeddingOutput, f32, options_.embeddingShape)
        .writeCompiled(folder(), "wespeaker_v2");
}

// Takes the names out of the registry. The back ends hold their own reference to the shared state,
// so one that is still in use can go on predicting.
ScriptedChunkedDiarizerModels::~ScriptedChunkedDiarizerModels() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

std::filesystem::path ScriptedChunkedDiarizerModels::segmentationBundle() const {
    // The bundle was written under its name without an extension; the path needs it.
    return folder() / "pyannote_segmentation.mlmodelc";
}

std::filesystem::path ScriptedChunkedDiarizerModels::embeddingBundle() const {
    return folder() / "wespeaker_v2.mlmodelc";
}

std::vector<float>
ScriptedChunkedDiarizerModels::powersetScores(const std::function<int(std::size_t frame)>& winningClass) {
    std::vector<float> scores(frames * classes, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        // Frame 2 with class 3 sets index 2 × 7 + 3 = 17. The class must be 0 to 6 and isn't
        // checked: 7 in frame 2 would set index 21, class 0 of frame 3, and in the last frame it
        // would write past the end.
        scores[f * classes + static_cast<std::size_t>(winningClass(f))] = 1.0f;
    }
    return scores;
}

std::size_t ScriptedChunkedDiarizerModels::segmentationCalls() const {
    // Counts calls even when `recordsCalls` is off, so it can exceed the number of recorded
    // inputs.
    return shared_->segmentationCalls;
}

std::size_t ScriptedChunkedDiarizerModels::embeddingCalls() const {
    return shared_->embeddingCalls;
}

std::vector<std::vector<float>> ScriptedChunkedDiarizerModels::audioInputs() const {
    // The copy is made under the lock, so the result is a snapshot that later predictions don't
    // change.
    std::lock_guard guard(shared_->mutex);
    return shared_->audio;
}

std::vector<std::vector<float>> ScriptedChunkedDiarizerModels::waveformInputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->waveforms;
}

std::vector<std::vector<float>> ScriptedChunkedDiarizerModels::maskInputs() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->masks;
}

} // namespace tamsel::testing
