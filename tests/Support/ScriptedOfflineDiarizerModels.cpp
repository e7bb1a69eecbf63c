/*
 * Stands in for the four networks of an offline speaker diarizer: segmentation, filter bank,
 * embedding and PLDA. Each back end computes a simple answer from its input or from a function in
 * the options, and notes in one shared object what it was asked. The filter bank echoes its audio,
 * so an embedding function sees the very samples that were sent in. All-zero inputs are taken for
 * warm-up calls, which some of the recordings leave out. The constructor registers the back ends
 * and writes the bundles and the parameter file; the destructor removes the names.
 */
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <stdexcept>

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

// Kept alive by the fixture and by each back end. The constructor fills in the options before any
// back end is registered and nothing here changes them later, so they are read without the mutex;
// the recordings need it.
struct ScriptedOfflineDiarizerModels::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<std::size_t> pldaBatchSizes;
    std::vector<std::size_t> segmentationBatchSizes;
    std::vector<std::vector<float>> segmentationWindows;
    std::vector<std::vector<float>> embeddingWeights;
    std::size_t fbankCalls = 0;
};

namespace {

constexpr std::size_t offlineWindowSamples = 160000;
constexpr std::size_t offlineFrames = 589;
constexpr std::size_t offlineClasses = 7;
constexpr std::size_t offlineEmbeddingSize = 256;
// Half of an embedding, which is the part the PLDA back end passes on.
constexpr std::size_t offlineRhoSize = 128;

// Returns the first 128 values of each 256-value embedding, so a test that chooses the embeddings
// also chooses rho.
class ScriptedPldaRhoBackend : public ModelBackend {
public:
    explicit ScriptedPldaRhoBackend(std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const std::vector<double> embeddings = FakeModelBackend::values(*inputs.multiArray("embeddings"));
        // The rows follow from the number of values: 512 values are 2 embeddings.
        const std::size_t rows = embeddings.size() / offlineEmbeddingSize;
        {
            // Recorded before the warm-up check, so pldaBatchSizes holds the warm-up's 1 as well,
            // even when that call then throws.
            std::lock_guard guard(shared_->mutex);
            shared_->pldaBatchSizes.push_back(rows);
        }
        // A real batch of one all-zero embedding looks the same and is treated as a warm-up too.
        const bool warmup =
            rows == 1 && std::all_of(embeddings.begin(), embeddings.end(), [](double v) { return v == 0; });
        if (warmup && shared_->options.warmupFails) {
            throw std::runtime_error("scripted warm-up failure");
        }
        // Leaves out the last rows on request: 3 rows with rhoRowsShort = 1 give 2. The min stops
        // the unsigned subtraction at 0 when more rows are to be dropped than there are. A warm-up
        // gets its full answer.
        const std::size_t answered = warmup ? rows : rows - std::min(rows, shared_->options.rhoRowsShort);
        std::vector<double> rho(answered * offlineRhoSize);
        for (std::size_t row = 0; row < answered; ++row) {
            // Row 1 copies values 256 to 383 of the input to 128 to 255 of rho; the second half of
            // each embedding is skipped.
            std::copy_n(embeddings.begin() + static_cast<std::ptrdiff_t>(row * offlineEmbeddingSize),
                        offlineRhoSize, rho.begin() + static_cast<std::ptrdiff_t>(row * offlineRhoSize));
        }
        DictionaryFeatureProvider outputs;
        outputs.set("rho", FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32,
                                                                {answered, offlineRhoSize}, rho)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared_;
};

// Answers each window of a batch with scores from options.segmentation, or with zeros when no
// function is set.
class ScriptedSegmentationBackend : public ModelBackend {
public:
    explicit ScriptedSegmentationBackend(std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const MultiArray& input = *inputs.multiArray("audio");
        const std::size_t batch = input.shape()[0];
        const auto& options = shared_->options;
        // Only the warm-up sends one window of silence; reading whole batches is left to tests.
        bool warmup = batch == 1;
        // Stops at the first sample that is not zero, so real audio costs little here.
        for (std::size_t i = 0; warmup && i < offlineWindowSamples; ++i) {
            warmup = input.number(i) == 0;
        }
        std::vector<double> scores;
        for (std::size_t b = 0; b < batch; ++b) {
            // Copying 160,000 samples for each window takes time and memory, so it happens only on
            // request.
            if (!warmup && options.recordsWindows) {
                std::vector<float> window(offlineWindowSamples);
                for (std::size_t i = 0; i < offlineWindowSamples; ++i) {
                    window[i] = static_cast<float>(input.number(b * offlineWindowSamples + i));
                }
                // Taken only for the push, after the copying, so other back ends are not held up
                // meanwhile.
                std::lock_guard guard(shared_->mutex);
                shared_->segmentationWindows.push_back(std::move(window));
            }
            // The function learns which window it answers from the window's first sample, rounded:
            // audio that starts with 3.0 asks for segmentation(3). It is also called for the
            // warm-up, with 0.
            std::vector<float> window =
                options.segmentation
                    ? options.segmentation(std::llround(input.number(b * offlineWindowSamples)))
                    : std::vector<float>();
            // Pads or cuts each answer to 589 × 7 = 4123 scores. Without this a short answer would
            // shift the scores of all later windows in the batch.
            window.resize(offlineFrames * offlineClasses, 0.0f);
            scores.insert(scores.end(), window.begin(), window.end());
        }
        // Warm-ups are left out, so the list holds the batches of real audio alone.
        if (!warmup) {
            std::lock_guard guard(shared_->mutex);
            shared_->segmentationBatchSizes.push_back(batch);
        }
        // A shape set in the options replaces the regular one, which lets a test hand out segments
        // of an unexpected shape.
        std::vector<std::size_t> shape = options.segmentsShape;
        if (shape.empty()) {
            shape = {batch, offlineFrames, offlineClasses};
        }
        auto array = MultiArray::make(shape, MultiArrayDataType::float32);
        // The forced shape may hold more or fewer values than were computed; the smaller count
        // keeps the copy within both buffers.
        std::copy_n(scores.begin(), std::min(scores.size(), array->count()), array->data<float>());
        DictionaryFeatureProvider outputs;
        outputs.set("segments", FeatureValue(array));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared_;
};

// Converts to float, the type in which weights are recorded and the embedding function takes its
// arguments.
std::vector<float> floatValues(const MultiArray& array) {
    const std::vector<double> values = FakeModelBackend::values(array);
    return std::vector<float>(values.begin(), values.end());
}

// Echoes its audio as the features.
class ScriptedFbankBackend : public ModelBackend {
public:
    explicit ScriptedFbankBackend(std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        {
            // Counts every call, a warm-up included, as nothing here tells them apart.
            std::lock_guard guard(shared_->mutex);
            ++shared_->fbankCalls;
        }
        // The input array itself: echoing costs nothing, so benchmarks measure what lies around the model.
        const auto audio = inputs.multiArray("audio");
        DictionaryFeatureProvider outputs;
        outputs.set("fbank_features", FeatureValue(audio));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared_;
};

// Answers one window and one speaker mask at a time with a single embedding.
class ScriptedEmbeddingBackend : public ModelBackend {
public:
    explicit ScriptedEmbeddingBackend(std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const std::vector<float> weights = floatValues(*inputs.multiArray("weights"));
        // The mask alone decides: weights that are all zero mean a warm-up, whatever the features
        // hold. Such a call is not recorded and does not reach the embedding function.
        const bool warmup = std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0; });
        if (!warmup) {
            std::lock_guard guard(shared_->mutex);
            shared_->embeddingWeights.push_back(weights);
        }
        // The answer for warm-ups and for fixtures without an embedding function: 256 values of
        // 0.1, so its length is not zero.
        std::vector<float> embedding(offlineEmbeddingSize, 0.1f);
        if (shared_->options.embedding && !warmup) {
            // The features are the filter bank's echo, so the function can tell the window by its
            // audio and the speaker by the weights.
            embedding =
                shared_->options.embedding(floatValues(*inputs.multiArray("fbank_features")), weights);
            // Fills a short answer up with zeros, so a function may return just the first few
            // values that matter to it.
            embedding.resize(offlineEmbeddingSize, 0.0f);
        }
        DictionaryFeatureProvider outputs;
        outputs.set("embedding", FeatureValue(FakeModelBackend::array(
                                     MultiArrayDataType::float32, {1, offlineEmbeddingSize},
                                     std::vector<double>(embedding.begin(), embedding.end()))));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedOfflineDiarizerModels::Shared> shared_;
};

} // namespace

ScriptedOfflineDiarizerModels::ScriptedOfflineDiarizerModels() : ScriptedOfflineDiarizerModels(Options()) {}

// Registers the back ends first, since each bundle has to name the one that runs it.
ScriptedOfflineDiarizerModels::ScriptedOfflineDiarizerModels(Options options)
    : shared_(std::make_shared<Shared>()) {
    shared_->options = options;
    const auto f32 = MultiArrayDataType::float32;
    // Copies the name out of the vector: a reference from emplace_back could dangle once a later
    // name makes the vector grow.
    const std::string fbank = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedFbankBackend>("scripted-offline", "fbank", shared_));
    const std::string embedding = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedEmbeddingBackend>("scripted-offline", "embedding", shared_));
    const std::string segmentation = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedSegmentationBackend>("scripted-offline", "segmentation", shared_));
    const std::string plda = backendNames_.emplace_back(
        registerScriptedBackend<ScriptedPldaRhoBackend>("scripted-offline", "plda", shared_));
    // The leading 0 stands for the batch size, which the back end takes from its input. A forced
    // segmentsShape is declared here as well, so the description agrees with the answer.
    FakeModelBundle()
        .backend(segmentation)
        .input("audio", f32, {0, 1, offlineWindowSamples})
        .output("segments", f32,
                options.segmentsShape.empty() ? std::vector<std::size_t>{0, offlineFrames, offlineClasses}
                                              : options.segmentsShape)
        .writeCompiled(folder(), "Segmentation");
    // The output has the shape of the audio because the back end echoes it.
    FakeModelBundle()
        .backend(fbank)
        .input("audio", f32, {1, 1, offlineWindowSamples})
        .output("fbank_features", f32, {1, 1, offlineWindowSamples})
        .writeCompiled(folder(), "FBank");
    FakeModelBundle()
        .backend(embedding)
        .input("fbank_features", f32, {1, 1, offlineWindowSamples})
        .input("weights", f32, {1, offlineFrames})
        .output("embedding", f32, {1, offlineEmbeddingSize})
        .writeCompiled(folder(), "Embedding");
    FakeModelBundle()
        .backend(plda)
        .input("embeddings", f32, {0, offlineEmbeddingSize})
        .output("rho", f32, {0, offlineRhoSize})
        .writeCompiled(folder(), "PldaRho");
    // 128 little-endian float32 ones: 42 groups of three values, then two.
    std::string psi;
    // Twelve bytes encode to 16 characters without padding, so the groups can simply be joined.
    // The loop ends after i = 123; the last two values take 8 bytes, and their padding may stand
    // only at the very end. In all that is 42 × 12 + 8 = 512 bytes.
    for (std::size_t i = 0; i + 3 <= offlineRhoSize; i += 3) {
        psi += "AACAPwAAgD8AAIA/";
    }
    psi += "AACAPwAAgD8=";
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the constructor returns.
    std::ofstream(folder() / "plda-parameters.json")
        << R"({"tensors": {"psi": {"data_base64": ")" << psi << R"("}}})";
}

// Frees the names for the registry; a back end still in use keeps the shared object alive.
ScriptedOfflineDiarizerModels::~ScriptedOfflineDiarizerModels() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Builds a one-hot answer for the segmentation option: if frame 2 is won by class 3, scores[2 *
// classes + 3] is 1 and the rest of that frame 0. The function must return a class from 0 to
// classes − 1, as the index is not checked.
std::vector<float>
ScriptedOfflineDiarizerModels::powersetScores(const std::function<int(std::size_t frame)>& winningClass) {
    std::vector<float> scores(frames * classes, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        scores[f * classes + static_cast<std::size_t>(winningClass(f))] = 1.0f;
    }
    return scores;
}

std::vector<std::size_t> ScriptedOfflineDiarizerModels::segmentationBatchSizes() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->segmentationBatchSizes;
}

// Stays empty unless recordsWindows is set; the windows come in the order in which they were
// answered.
std::vector<std::vector<float>> ScriptedOfflineDiarizerModels::segmentationWindows() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->segmentationWindows;
}

// The warm-up's batch of 1 is in this list, unlike in segmentationBatchSizes.
std::vector<std::size_t> ScriptedOfflineDiarizerModels::pldaBatchSizes() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->pldaBatchSizes;
}

// One mask for each call whose weights were not all zero.
std::vector<std::vector<float>> ScriptedOfflineDiarizerModels::embeddingWeights() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->embeddingWeights;
}

std::size_t ScriptedOfflineDiarizerModels::fbankCalls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->fbankCalls;
}

} // namespace tamsel::testing
