/*
 * Writes a compiled bundle into a temporary directory and registers a back end that answers it
 * with scripted probabilities. The back end and the test-facing object hold the same Shared block:
 * predict appends what it was given under the mutex, and the accessors return copies under that
 * mutex. The recurrent state lives in the arrays the caller feeds back, not in the back end, so
 * the chunk number handed to the script is read anew from each call's inputs. The back end has to
 * be registered before the bundle is written, because the bundle carries the registered name.
 */
#include "tests/Support/ScriptedLseendModels.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;
using LseendShape = std::vector<std::size_t>;

namespace {

// Pairs a state input with the output that replaces it. The constructor's description and predict
// both walk this table, so a new entry shows up in both, but it also needs its own shape in
// lseendStateShape.
struct LseendStateName {
    const char* input;
    const char* output;
};

constexpr LseendStateName lseendStateNames[] = {
    {"enc_kv", "enc_kv_new"},
    {"enc_scale", "enc_scale_new"},
    {"enc_conv_cache", "enc_conv_cache_new"},
    {"cnn_window", "cnn_window_new"},
    {"dec_kv", "dec_kv_new"},
    {"dec_scale", "dec_scale_new"},
};

// Knows the input names only. nHeads must not be 0, and headDim is a whole-number quotient: with
// the default 8 units and 2 heads it is 4, so "enc_kv" becomes {2, 1, 2, 4, 4}.
LseendShape lseendStateShape(const ScriptedLseendModel::Config& c, const std::string& name) {
    const auto size = [](int value) { return static_cast<std::size_t>(value); };
    const std::size_t headDim = size(c.nUnits / c.nHeads);
    if (name == "enc_kv") {
        return {size(c.encNLayers), 1, size(c.nHeads), headDim, headDim};
    }
    if (name == "enc_scale") {
        return {size(c.encNLayers), 1};
    }
    if (name == "enc_conv_cache") {
        return {size(c.encNLayers), 1, size(c.convKernelSize), size(c.nUnits)};
    }
    if (name == "cnn_window") {
        return {1, size(c.nUnits), 2 * size(c.convDelay)};
    }
    if (name == "dec_kv") {
        return {size(c.decNLayers), size(c.maxNspks), size(c.nHeads), headDim, headDim};
    }
    // Serves "dec_scale", and also any name not matched above, so a misspelt or unlisted state
    // gets this shape without an error.
    return {size(c.decNLayers), 1};
}

// Copies the elements out as float whatever their stored type, so a record does not change when
// the caller reuses its input arrays.
std::vector<float> lseendValues(const MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

} // namespace

// The options are set before the back end is registered and are read without the lock. The mutex
// guards the three vectors, which grow by one entry per prediction, so the same index means the
// same prediction in all of them.
struct ScriptedLseendModel::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<std::size_t> chunkNumbers;
    std::vector<std::vector<float>> masks;
    std::vector<std::vector<float>> features;
};

namespace {

class ScriptedLseendBackend : public ModelBackend {
public:
    explicit ScriptedLseendBackend(std::shared_ptr<ScriptedLseendModel::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        const auto& config = options.config;
        // Every element of every state goes up by 1 per prediction, so one element is enough to
        // read the count: zeroed state gives chunk 0, and the state returned from that call gives
        // chunk 1.
        const auto chunk = static_cast<std::size_t>(inputs.multiArray("enc_scale")->number(0));
        {
            // One lock around the three appends keeps their entries aligned when predictions
            // overlap. It is released before the script runs, so a script may call the accessors
            // without deadlocking.
            std::lock_guard guard(shared_->mutex);
            shared_->chunkNumbers.push_back(chunk);
            shared_->masks.push_back(lseendValues(*inputs.multiArray("valid_mask")));
            shared_->features.push_back(lseendValues(*inputs.multiArray("features")));
        }
        const auto frames = static_cast<std::size_t>(config.chunkSize);
        const auto speakers = static_cast<std::size_t>(config.maxSpeakers);
        auto probs = MultiArray::make({1, frames, speakers}, MultiArrayDataType::float32);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (std::size_t speaker = 0; speaker < speakers; ++speaker) {
                // Speakers vary fastest: with 4 speakers, frame 2 and speaker 1 land at index 2 *
                // 4 + 1 = 9.
                probs->data<float>()[frame * speakers + speaker] =
                    options.probabilities ? options.probabilities(chunk, frame, speaker) : 0.01f;
            }
        }
        DictionaryFeatureProvider outputs;
        outputs.set("probs", FeatureValue(std::move(probs)));
        for (const auto& name : lseendStateNames) {
            const auto state = inputs.multiArray(name.input);
            auto next = MultiArray::make(state->shape(), MultiArrayDataType::float32);
            for (std::size_t i = 0; i < state->count(); ++i) {
                // The sum goes into a new array, leaving the input state untouched, so a caller
                // that kept the old arrays can feed them again and get the same chunk number.
                next->setNumber(i, state->number(i) + 1);
            }
            outputs.set(name.output, FeatureValue(std::move(next)));
        }
        return outputs;
    }

    bool acceptsOutputBackings() const override { return !shared_->options.refusesOutputBackings; }

private:
    std::shared_ptr<ScriptedLseendModel::Shared> shared_;
};

} // namespace

ScriptedLseendModel::ScriptedLseendModel() : ScriptedLseendModel(Options()) {}

ScriptedLseendModel::ScriptedLseendModel(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    // Shared must already hold the options here, since predict reads them from there. The name
    // returned is written into the bundle and is the one the destructor removes.
    backendName_ = registerScriptedBackend<ScriptedLseendBackend>("scripted-lseend", "model", shared_);
    const auto& c = options_.config;
    const auto f32 = MultiArrayDataType::float32;
    FakeModelBundle bundle;
    bundle.backend(backendName_)
        .input("features", f32,
               {1, static_cast<std::size_t>(c.melFrames()), static_cast<std::size_t>(c.nMels)})
        .input("valid_mask", f32, {static_cast<std::size_t>(c.chunkSize)})
        .output("probs", f32,
                {1, static_cast<std::size_t>(c.chunkSize), static_cast<std::size_t>(c.maxSpeakers)});
    // The output takes the shape of its input name, because a name such as "enc_kv_new" would fall
    // through to the last case of lseendStateShape.
    for (const auto& name : lseendStateNames) {
        bundle.input(name.input, f32, lseendStateShape(c, name.input));
        bundle.output(name.output, f32, lseendStateShape(c, name.input));
    }
    if (!options_.withoutConfig) {
        bundle.creatorMetadata("config", configText());
    }
    bundle_ = bundle.writeCompiled(directory_.path(), "ls_eend_ami_100ms");
}

ScriptedLseendModel::~ScriptedLseendModel() {
    // Removes only the registration. Back ends already created share ownership of the Shared
    // block, so they do not depend on this object.
    platform::ModelBackendRegistry::remove(backendName_);
}

// The same values under either key style; "subsampling" is a single word and reads the same in
// both. The ordered JSON type keeps the keys in the order listed here.
std::string ScriptedLseendModel::configText() const {
    const auto& c = options_.config;
    const bool snake = options_.snakeCaseKeys;
    nlohmann::ordered_json json = {
        {snake ? "chunk_size" : "chunkSize", c.chunkSize},
        {snake ? "frame_duration_seconds" : "frameDurationSeconds", c.frameDurationSeconds},
        {snake ? "max_speakers" : "maxSpeakers", c.maxSpeakers},
        {snake ? "sample_rate" : "sampleRate", c.sampleRate},
        {snake ? "max_nspks" : "maxNspks", c.maxNspks},
        {snake ? "hop_length" : "hopLength", c.hopLength},
        {snake ? "win_length" : "winLength", c.winLength},
        {snake ? "n_mels" : "nMels", c.nMels},
        {snake ? "context_size" : "contextSize", c.contextSize},
        {"subsampling", c.subsampling},
        {snake ? "conv_delay" : "convDelay", c.convDelay},
        {snake ? "n_units" : "nUnits", c.nUnits},
        {snake ? "n_heads" : "nHeads", c.nHeads},
        {snake ? "enc_n_layers" : "encNLayers", c.encNLayers},
        {snake ? "dec_n_layers" : "decNLayers", c.decNLayers},
        {snake ? "conv_kernel_size" : "convKernelSize", c.convKernelSize},
    };
    return json.dump();
}

// Any of the three records would give the count, since predict extends them together.
std::size_t ScriptedLseendModel::calls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->chunkNumbers.size();
}

std::vector<std::size_t> ScriptedLseendModel::chunkNumbers() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->chunkNumbers;
}

std::vector<std::vector<float>> ScriptedLseendModel::masks() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->masks;
}

std::vector<std::vector<float>> ScriptedLseendModel::features() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->features;
}

} // namespace tamsel::testing
