/*
 * Plays a streaming recognizer that detects ends of utterance, from a table of tokens per window
 * and frame. The encoder back end takes the window number from the cache length it is given,
 * returns that length plus one, and writes window and frame number into each encoded frame. The
 * step back end reads those two numbers back from the frame it is handed and asks
 * Shared::nextToken() for the next token. One step back end serves the prediction, joint and fused
 * stages, telling them apart by their inputs. Everything seen is recorded under one mutex for the
 * getters.
 */
#include "tests/Support/ScriptedEouModels.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// An encoded frame needs at least two features, as the first holds the window number and the
// second the frame number.
constexpr std::size_t eouScriptEncoderDim = 4;
constexpr std::size_t eouScriptDecoderDim = 3;
constexpr std::size_t eouScriptHidden = 640;
// Either of these two ids ends the visit of a frame in nextToken().
constexpr int eouScriptBlank = 1026;
constexpr int eouScriptEou = 1024;
// Used for the state inputs as well as the matching outputs, so that one run's outputs fit the
// next run's inputs.
const std::vector<std::size_t> eouScriptStateShape{1, 1, eouScriptHidden};
const std::vector<std::size_t> eouScriptChannelShape{17, 1, 70, 512};
const std::vector<std::size_t> eouScriptTimeShape{17, 1, 512, 8};

// Makes the state count the runs it went through: a state of zeros holds 3 after three runs. A
// test can thus tell whether a caller kept or dropped an update. The input array is left
// unchanged.
std::shared_ptr<MultiArray> eouScriptCounted(const MultiArray& state) {
    auto next = MultiArray::make(state.shape(), MultiArrayDataType::float32);
    for (std::size_t i = 0; i < state.count(); ++i) {
        next->setNumber(i, state.number(i) + 1);
    }
    return next;
}

std::shared_ptr<MultiArray> eouScriptInt(std::int32_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

} // namespace

// Held by the object, by the registered factories and by each back end, so it lives as long as the
// last of them. The encoder and the step back end may run on different threads, so the changing
// fields are used under the mutex.
struct ScriptedEouModels::Shared {
    mutable std::mutex mutex;
    ScriptedEouModels::Options options;
    // The window and frame being visited, empty between visits. `step` is the position of the next
    // token in that frame's list.
    std::optional<std::pair<int, int>> cursor;
    std::size_t step = 0;
    // Numbers of token steps counted from the object's start, on the same scale as
    // `tokenStepCalls`.
    std::set<std::size_t> failingSteps;
    std::size_t tokenStepCalls = 0;
    std::vector<std::int64_t> audioLengths;
    std::vector<std::int64_t> windows;
    std::vector<std::vector<float>> mels;
    std::vector<std::int32_t> targets;
    std::vector<float> decoderSteps;

    // For a frame scripted with 5 and 7, successive calls give 5, 7 and then the blank 1026; a
    // fourth call for the same frame starts again at 5.
    int nextToken(int window, int frame) {
        std::lock_guard lock(mutex);
        // The call is counted even if it fails, and erasing its number makes the failure happen
        // once. Clearing the cursor lets a retry begin with the frame's first token instead of the
        // middle of its list.
        if (failingSteps.erase(tokenStepCalls++) > 0) {
            cursor.reset();
            throw platform::Error("The scripted token step fails as asked");
        }
        // An empty cursor differs from every pair, so a finished visit and a move to another frame
        // both restart the list.
        if (cursor != std::pair{window, frame}) {
            cursor = std::pair{window, frame};
            step = 0;
        }
        int token = eouScriptBlank;
        // The blank stands when the window or the frame is not in the script, or when the frame's
        // tokens are used up.
        if (const auto windowTokens = options.tokens.find(window); windowTokens != options.tokens.end()) {
            const auto frameTokens = windowTokens->second.find(frame);
            if (frameTokens != windowTokens->second.end() && step < frameTokens->second.size()) {
                token = frameTokens->second[step++];
            }
        }
        // The blank and the end of utterance end a visit of the frame; the next one starts over.
        if (token == eouScriptBlank || token == eouScriptEou) {
            cursor.reset();
        }
        return token;
    }
};

namespace {

using EouShared = ScriptedEouModels::Shared;

// Only the outputs the bundle declares are returned.
class EouScriptOutputs {
public:
    // Keeps only a reference, so the description must outlive this object; the back ends pass
    // their own member.
    explicit EouScriptOutputs(const platform::ModelDescription& description) : description_(description) {}
    void put(const std::string& name, std::shared_ptr<MultiArray> array) {
        // Undeclared outputs are dropped silently. This lets the step back end offer everything it
        // can compute and leaves the choice to the bundle of each stage.
        if (description_.outputDescriptionsByName.contains(name)) {
            result_.set(name, FeatureValue(std::move(array)));
        }
    }
    // Moves the outputs out, so it comes last.
    DictionaryFeatureProvider take() { return std::move(result_); }

private:
    const platform::ModelDescription& description_;
    DictionaryFeatureProvider result_;
};

class EouScriptEncoder : public ModelBackend {
public:
    EouScriptEncoder(std::shared_ptr<EouShared> shared, platform::ModelDescription description,
                     std::size_t frames)
        : shared_(std::move(shared)), description_(std::move(description)), frames_(frames) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // The cache length serves as the window number. A caller that feeds the returned length
        // back sees windows 0, 1, 2 and so on; one that resets its caches to zero is at window 0
        // again.
        const auto window = static_cast<int>(inputs.multiArray("cache_last_channel_len")->number(0));
        const auto& mel = *inputs.multiArray("audio_signal");
        {
            // One lock covers all three lists, so entries at the same index belong to the same
            // run.
            std::lock_guard lock(shared_->mutex);
            shared_->audioLengths.push_back(
                static_cast<std::int64_t>(inputs.multiArray("audio_length")->number(0)));
            shared_->windows.push_back(window);
            std::vector<float> values(mel.count());
            for (std::size_t i = 0; i < values.size(); ++i) {
                values[i] = static_cast<float>(mel.number(i));
            }
            shared_->mels.push_back(std::move(values));
        }
        auto encoded = MultiArray::make({1, eouScriptEncoderDim, frames_}, MultiArrayDataType::float32);
        for (std::size_t t = 0; t < frames_; ++t) {
            // Frame 5 of window 2 carries 2 in feature 0 and 5 in feature 1. The other features
            // are not set here, and the step back end does not read them.
            const std::size_t windowIndex[] = {0, 0, t};
            const std::size_t frameIndex[] = {0, 1, t};
            encoded->setNumber(windowIndex, window);
            encoded->setNumber(frameIndex, static_cast<double>(t));
        }
        EouScriptOutputs outputs(description_);
        outputs.put("encoded_output", encoded);
        // The three caches go back as the arrays that came in; only the length changes from run to
        // run.
        outputs.put("new_pre_cache", inputs.multiArray("pre_cache"));
        outputs.put("new_cache_last_channel", inputs.multiArray("cache_last_channel"));
        outputs.put("new_cache_last_time", inputs.multiArray("cache_last_time"));
        outputs.put("new_cache_last_channel_len", eouScriptInt(window + 1));
        return outputs.take();
    }

private:
    std::shared_ptr<EouShared> shared_;
    platform::ModelDescription description_;
    std::size_t frames_;
};

// The prediction network, the joint network or the fused stage.
class EouScriptStep : public ModelBackend {
public:
    EouScriptStep(std::shared_ptr<EouShared> shared, platform::ModelDescription description,
                  std::size_t decoderSteps)
        : shared_(std::move(shared)), description_(std::move(description)), decoderSteps_(decoderSteps) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        EouScriptOutputs outputs(description_);
        // Which inputs are present decides what happens: the prediction network brings "targets"
        // and the state, the joint network "decoder_step" and "encoder_step", the fused stage
        // "targets", the state and "encoder_step".
        if (auto targets = inputs.multiArray("targets")) {
            std::lock_guard lock(shared_->mutex);
            shared_->targets.push_back(static_cast<std::int32_t>(targets->number(0)));
        }
        if (auto decoderStep = inputs.multiArray("decoder_step")) {
            std::lock_guard lock(shared_->mutex);
            shared_->decoderSteps.push_back(static_cast<float>(decoderStep->number(0)));
        }
        // The input is a single frame, so the time index is 0 and the two features are those the
        // encoder wrote.
        if (auto step = inputs.multiArray("encoder_step")) {
            const std::size_t windowIndex[] = {0, 0, 0};
            const std::size_t frameIndex[] = {0, 1, 0};
            // This may throw for a scripted failure. In the fused stage the target has been
            // recorded by then, but no new state is returned.
            const int token = shared_->nextToken(static_cast<int>(step->number(windowIndex)),
                                                 static_cast<int>(step->number(frameIndex)));
            outputs.put("token_id", eouScriptInt(token));
        }
        if (auto h = inputs.multiArray("h_in")) {
            outputs.put("h_out", eouScriptCounted(*h));
            // "c_in" has to be given whenever "h_in" is.
            outputs.put("c_out", eouScriptCounted(*inputs.multiArray("c_in")));
            // Time step t of the prediction network's output holds t + 1.
            auto decoder =
                MultiArray::make({1, eouScriptDecoderDim, decoderSteps_}, MultiArrayDataType::float32);
            for (std::size_t i = 0; i < decoder->count(); ++i) {
                // The time step is the innermost dimension, so the flat index modulo its length
                // gives t. With 2 steps the values run 1, 2, 1, 2, 1, 2. The fused bundle does not
                // declare this output, so there it is dropped.
                decoder->setNumber(i, static_cast<double>(i % decoderSteps_ + 1));
            }
            outputs.put("decoder", decoder);
        }
        return outputs.take();
    }

private:
    std::shared_ptr<EouShared> shared_;
    platform::ModelDescription description_;
    std::size_t decoderSteps_;
};

// Numbers the instances across the process. Back-end names are global, and without the number two
// sets alive together would register the same ones.
std::atomic<int> eouScriptInstances{0};

} // namespace

ScriptedEouModels::ScriptedEouModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<EouShared>()) {
    shared_->options = options_;
    const int instance = eouScriptInstances++;
    for (const char* stage : {"encoder", "step"}) {
        backendNames_.push_back(fmt::format("scripted-eou-{}-{}", instance, stage));
    }
    // The factories capture this local copy instead of `this`, so back ends made by them do not
    // depend on the object's lifetime.
    const auto shared = shared_;
    const std::size_t frames = options_.encoderFrames;
    const std::size_t decoderSteps = options_.decoderSteps;
    platform::ModelBackendRegistry::add(
        backendNames_[0], [shared, frames](const platform::ModelBackendContext& c) {
            return std::make_unique<EouScriptEncoder>(shared, c.description, frames);
        });
    platform::ModelBackendRegistry::add(
        backendNames_[1], [shared, decoderSteps](const platform::ModelBackendContext& c) {
            return std::make_unique<EouScriptStep>(shared, c.description, decoderSteps);
        });
    // The bundles refer to the back ends by the names registered above.
    writeStages(folder(), options_.fusedStage);
    nlohmann::json vocabulary = nlohmann::json::object();
    for (const auto& [id, piece] : options_.pieces) {
        vocabulary[std::to_string(id)] = piece;
    }
    writeFile(folder() / "vocab.json", vocabulary.dump());
}

ScriptedEouModels::~ScriptedEouModels() {
    // Removes only the registrations. A back end that already exists keeps its own reference to
    // the shared state.
    for (const auto& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Leaves the fused stage out even if this set has one. The bundles name the same back ends as
// those in folder(), so runs of models loaded from `target` land in the same records. The
// vocabulary is overwritten, so a second call on one folder does not fail on that copy.
void ScriptedEouModels::writeRequiredFiles(const std::filesystem::path& target) const {
    std::filesystem::create_directories(target);
    writeStages(target, false);
    std::filesystem::copy_file(folder() / "vocab.json", target / "vocab.json",
                               std::filesystem::copy_options::overwrite_existing);
}

void ScriptedEouModels::writeStages(const std::filesystem::path& target, bool withFused) const {
    // A stage without an entry omits nothing.
    const auto omitted = [this](const std::string& stage) {
        auto found = options_.omittedOutputs.find(stage);
        return found == options_.omittedOutputs.end() ? std::set<std::string>{} : found->second;
    };
    // The bundle is taken by value, with its inputs already set, and gets its outputs here. An
    // omitted output is missing from the declaration, and therefore EouScriptOutputs also
    // withholds it at run time.
    const auto write =
        [&](const std::string& stage, FakeModelBundle bundle,
            const std::vector<
                std::pair<std::string, std::pair<MultiArrayDataType, std::vector<std::size_t>>>>& outs) {
            const auto left = omitted(stage);
            for (const auto& [name, form] : outs) {
                if (!left.contains(name)) {
                    bundle.output(name, form.first, form.second);
                }
            }
            bundle.writeCompiled(target, stage);
        };
    const std::vector<std::size_t> preCacheShape{1, 128, options_.preCacheSize};
    // The encoder's output is declared with a length of 0, while a run returns `encoderFrames`
    // frames; the count comes from the options, not from the bundle. The decoder's output is
    // declared in the same way.
    write("streaming_encoder",
          FakeModelBundle()
              .backend(backendNames_[0])
              .input("audio_signal", MultiArrayDataType::float32, {1, 128, options_.melFrames})
              .input("audio_length", MultiArrayDataType::int32, {1})
              .input("pre_cache", MultiArrayDataType::float32, preCacheShape)
              .input("cache_last_channel", MultiArrayDataType::float32, eouScriptChannelShape)
              .input("cache_last_time", MultiArrayDataType::float32, eouScriptTimeShape)
              .input("cache_last_channel_len", MultiArrayDataType::int32, {1}),
          {{"encoded_output", {MultiArrayDataType::float32, {1, eouScriptEncoderDim, 0}}},
           {"new_pre_cache", {MultiArrayDataType::float32, preCacheShape}},
           {"new_cache_last_channel", {MultiArrayDataType::float32, eouScriptChannelShape}},
           {"new_cache_last_time", {MultiArrayDataType::float32, eouScriptTimeShape}},
           {"new_cache_last_channel_len", {MultiArrayDataType::int32, {1}}}});
    write("decoder",
          FakeModelBundle()
              .backend(backendNames_[1])
              .input("targets", MultiArrayDataType::int32, {1, 1})
              .input("target_length", MultiArrayDataType::int32, {1})
              .input("h_in", MultiArrayDataType::float32, eouScriptStateShape)
              .input("c_in", MultiArrayDataType::float32, eouScriptStateShape),
          {{"decoder", {MultiArrayDataType::float32, {1, eouScriptDecoderDim, 0}}},
           {"h_out", {MultiArrayDataType::float32, eouScriptStateShape}},
           {"c_out", {MultiArrayDataType::float32, eouScriptStateShape}}});
    // Has no state inputs, so a run of this stage returns only the token.
    write("joint_decision",
          FakeModelBundle()
              .backend(backendNames_[1])
              .input("encoder_step", MultiArrayDataType::float32, {1, eouScriptEncoderDim, 1})
              .input("decoder_step", MultiArrayDataType::float32, {1, eouScriptDecoderDim, 1}),
          {{"token_id", {MultiArrayDataType::int32, {1}}}});
    // Does the work of the two stages above in one run: it takes the last token and the state
    // together with the encoded frame, and returns the next token with the new state.
    if (withFused) {
        write("decoder_joint_decision_fused",
              FakeModelBundle()
                  .backend(backendNames_[1])
                  .input("targets", MultiArrayDataType::int32, {1, 1})
                  .input("h_in", MultiArrayDataType::float32, eouScriptStateShape)
                  .input("c_in", MultiArrayDataType::float32, eouScriptStateShape)
                  .input("encoder_step", MultiArrayDataType::float32, {1, eouScriptEncoderDim, 1}),
              {{"token_id", {MultiArrayDataType::int32, {1}}},
               {"h_out", {MultiArrayDataType::float32, eouScriptStateShape}},
               {"c_out", {MultiArrayDataType::float32, eouScriptStateShape}}});
    }
}

// Counts from the calls made so far. After 10 calls, a count of 2 with `after` 1 lets call number
// 10 pass and fails numbers 11 and 12. Requests that overlap merge, because the numbers form a
// set.
void ScriptedEouModels::failNextTokenSteps(std::size_t count, std::size_t after) {
    std::lock_guard lock(shared_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        shared_->failingSteps.insert(shared_->tokenStepCalls + after + i);
    }
}

std::size_t ScriptedEouModels::encoderCalls() const {
    std::lock_guard lock(shared_->mutex);
    // The encoder adds one window per run, so the list's length is the number of runs.
    return shared_->windows.size();
}

std::vector<std::int64_t> ScriptedEouModels::audioLengths() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->audioLengths;
}

// A return to 0 in this list shows where the caller reset its caches.
std::vector<std::int64_t> ScriptedEouModels::windowsSeen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->windows;
}

// One flat list of values per encoder run, copied when the run took place.
std::vector<std::vector<float>> ScriptedEouModels::melInputs() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->mels;
}

// Holds an entry for each run that got "targets", from the decoder or the fused stage, including
// fused runs that then failed as asked.
std::vector<std::int32_t> ScriptedEouModels::targets() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->targets;
}

// The first value of each "decoder_step". As the decoder's output holds t + 1 at time step t, a 1
// here means the caller passed on time step 0 and a 2 means step 1.
std::vector<float> ScriptedEouModels::decoderStepsSeen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->decoderSteps;
}

// Includes the steps that failed as asked, and counts joint and fused runs alike.
std::size_t ScriptedEouModels::tokenStepCalls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tokenStepCalls;
}

} // namespace tamsel::testing
