/*
 * Plays a streaming speech model from a script, so that a decoder under test can run without real
 * weights. The constructor writes fake bundles into a temporary folder and registers two back
 * ends, one for the encoder and one for the token stages. The encoder stamps the chunk and frame
 * numbers into its output; the step back end reads them from the frame it is fed and looks up the
 * scripted token. Both work on one Shared object, whose mutex guards the visit in progress, the
 * planned failures and the recorded inputs that the accessors copy out. The destructor takes the
 * back ends' names out of the registry again.
 */
#include "tests/Support/ScriptedNemotronStreamingModels.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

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

constexpr std::size_t nemotronScriptMels = 128;
constexpr std::size_t nemotronScriptTotalFrames = 121;
constexpr std::size_t nemotronScriptEncoderDim = 3;
constexpr std::size_t nemotronScriptLogits = 1025;
// The blank is the last of the 1025 logits, so every index from 0 to 1023 is left for pieces.
constexpr int nemotronScriptBlank = 1024;
// These three shapes repeat what the default metadata in Options states (one layer of 4 hidden
// values, and the two cache shapes); change both together.
const std::vector<std::size_t> nemotronScriptState{1, 1, 4};
const std::vector<std::size_t> nemotronScriptChannel{1, 2, 3, 4};
const std::vector<std::size_t> nemotronScriptTime{1, 2, 4, 2};

// Writes into a new array, so the caller's own state keeps its values and a step can be run again
// from it. A state of zeros that has gone through three kept steps holds 3 everywhere.
std::shared_ptr<MultiArray> nemotronScriptCounted(const MultiArray& state) {
    auto next = MultiArray::make(state.shape(), MultiArrayDataType::float32);
    for (std::size_t i = 0; i < state.count(); ++i) {
        next->setNumber(i, state.number(i) + 1);
    }
    return next;
}

// Copies the values in flat index order, so a recording does not change if the caller reuses its
// array.
std::vector<float> nemotronScriptValues(const MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

// Only the outputs the bundle declares are returned.
class NemotronScriptOutputs {
public:
    // Keeps a reference to the description, which must outlive this object; the back ends pass
    // their own member and use the object within one predict call.
    explicit NemotronScriptOutputs(const platform::ModelDescription& description)
        : description_(description) {}
    // This is how omittedOutputs takes effect: an output left out of the bundle is missing from
    // the description, and so from the answer too, without the back ends knowing of it.
    void put(const std::string& name, std::shared_ptr<MultiArray> array) {
        if (description_.outputDescriptionsByName.contains(name)) {
            result_.set(name, FeatureValue(std::move(array)));
        }
    }
    // Moves the result out, so call it once, after the last put.
    DictionaryFeatureProvider take() { return std::move(result_); }

private:
    const platform::ModelDescription& description_;
    DictionaryFeatureProvider result_;
};

} // namespace

// Owned jointly by the fixture, the registered factories and the back ends they make, so a back
// end that outlives the fixture still has its script.
struct ScriptedNemotronStreamingModels::Shared {
    mutable std::mutex mutex;
    ScriptedNemotronStreamingModels::Options options;
    // The chunk and frame now being visited; empty between visits, which makes the next call start
    // a new one.
    std::optional<std::pair<int, int>> cursor;
    // How many tokens of the visited frame's list have been given out.
    std::size_t step = 0;
    // Numbers of the calls that are to throw, counted as tokenStepCalls counts them: from 0 since
    // construction.
    std::set<std::size_t> failingSteps;
    std::size_t tokenStepCalls = 0;
    std::vector<std::vector<float>> mels;
    std::vector<std::int64_t> cacheLengths;
    std::vector<std::int32_t> tokensFed;
    std::vector<float> decoderInputs;

    // Picks the token for one step on a frame. It locks the mutex itself, and that mutex is not
    // recursive, so a caller must not hold it. With tokens[0][3] = {1, 2}, successive calls for
    // chunk 0, frame 3 give 1, 2 and then the blank.
    int nextToken(int chunk, int frame) {
        std::lock_guard lock(mutex);
        // The count goes up even for a call that throws, so numbers stay in line with the calls
        // made. Erasing the number makes each planned failure happen once; a retry gets the next
        // number.
        if (failingSteps.erase(tokenStepCalls++) > 0) {
            // Ends the visit, so a retry on the same frame starts its token list from the
            // beginning.
            cursor.reset();
            throw platform::Error("The scripted token step fails as asked");
        }
        // An empty cursor differs from every pair, so this restarts the list both on a new frame
        // and after a visit that ended on the same one.
        if (cursor != std::pair{chunk, frame}) {
            cursor = std::pair{chunk, frame};
            step = 0;
        }
        int token = nemotronScriptBlank;
        // A chunk or frame without a script, or a list already used up, leaves the blank in place.
        if (const auto chunkTokens = options.tokens.find(chunk); chunkTokens != options.tokens.end()) {
            const auto frameTokens = chunkTokens->second.find(frame);
            if (frameTokens != chunkTokens->second.end() && step < frameTokens->second.size()) {
                token = frameTokens->second[step++];
            }
        }
        // Without this reset, decoding the same frame again after its blank would find the list
        // used up and give only blanks.
        if (token == nemotronScriptBlank) {
            cursor.reset();
        }
        return token;
    }
};

namespace {

using NemotronShared = ScriptedNemotronStreamingModels::Shared;

class NemotronScriptEncoder : public ModelBackend {
public:
    NemotronScriptEncoder(std::shared_ptr<NemotronShared> shared, platform::ModelDescription description)
        : shared_(std::move(shared)), description_(std::move(description)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // The chunk comes from the caller's cache and not from a call counter: a cache_len of 1 is
        // chunk 0, 2 is chunk 1.
        const auto cacheLen = static_cast<int>(inputs.multiArray("cache_len")->number(0));
        const int chunk = cacheLen - 1;
        std::size_t frames = 0;
        bool zero = false;
        {
            // One lock covers the push and the lookup, so the size read below still belongs to
            // this call.
            std::lock_guard lock(shared_->mutex);
            shared_->mels.push_back(nemotronScriptValues(*inputs.multiArray("mel")));
            shared_->cacheLengths.push_back(cacheLen);
            const auto& options = shared_->options;
            // The size is read after the push, hence the minus one: the first call has index 0.
            // Unlike the token script, this counts calls, so decoding a chunk again uses up a new
            // index.
            const auto listed = options.framesOfCall.find(shared_->mels.size() - 1);
            frames = listed == options.framesOfCall.end() ? options.encoderFrames : listed->second;
            zero = options.zeroEncoder;
        }
        auto encoded = MultiArray::make({1, nemotronScriptEncoderDim, frames}, MultiArrayDataType::float32);
        // With zeroEncoder nothing is written and the array keeps its zeros. A step fed such a
        // frame reads chunk 0, frame 0, whatever the real position.
        for (std::size_t t = 0; t < frames && !zero; ++t) {
            const std::size_t chunkIndex[] = {0, 0, t};
            const std::size_t frameIndex[] = {0, 1, t};
            const std::size_t oneIndex[] = {0, 2, t};
            encoded->setNumber(chunkIndex, chunk);
            encoded->setNumber(frameIndex, static_cast<double>(t));
            encoded->setNumber(oneIndex, 1);
        }
        auto nextLen = MultiArray::make({1}, MultiArrayDataType::int32);
        nextLen->data<std::int32_t>()[0] = cacheLen + 1;
        NemotronScriptOutputs outputs(description_);
        outputs.put("encoded", encoded);
        outputs.put("cache_channel_out", inputs.multiArray("cache_channel"));
        outputs.put("cache_time_out", inputs.multiArray("cache_time"));
        outputs.put("cache_len_out", nextLen);
        return outputs.take();
    }

private:
    std::shared_ptr<NemotronShared> shared_;
    platform::ModelDescription description_;
};

// The prediction network, the joint network or the fused stage.
class NemotronScriptStep : public ModelBackend {
public:
    NemotronScriptStep(std::shared_ptr<NemotronShared> shared, platform::ModelDescription description)
        : shared_(std::move(shared)), description_(std::move(description)) {}

    // The inputs decide which network is played: "encoder" asks for logits, "h_in" for new states,
    // and the fused stage sends both and gets both.
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        NemotronScriptOutputs outputs(description_);
        bool tie = false;
        {
            // The lock ends with this block because nextToken below takes the same mutex; holding
            // it any longer would deadlock.
            std::lock_guard lock(shared_->mutex);
            // Recorded before nextToken can throw, so tokensFed also lists the token of a fused
            // call that fails.
            if (auto token = inputs.multiArray("token")) {
                shared_->tokensFed.push_back(static_cast<std::int32_t>(token->number(0)));
            }
            // Element 0 tells which time step of "decoder_out" the caller cut out: 7 for time 0,
            // −7 for time 1.
            if (auto decoder = inputs.multiArray("decoder")) {
                shared_->decoderInputs.push_back(static_cast<float>(decoder->number(0)));
            }
            tie = shared_->options.tieWithBlank;
        }
        if (auto step = inputs.multiArray("encoder")) {
            const std::size_t chunkIndex[] = {0, 0, 0};
            const std::size_t frameIndex[] = {0, 1, 0};
            // Throws for a planned failure before any output is built, so a failing fused call
            // hands back no states either.
            const int token = shared_->nextToken(static_cast<int>(step->number(chunkIndex)),
                                                 static_cast<int>(step->number(frameIndex)));
            auto logits = MultiArray::make({1, 1, 1, nemotronScriptLogits}, MultiArrayDataType::float32);
            // The other logits stay 0, so 5 wins.
            logits->setNumber(static_cast<std::size_t>(token), 5);
            // Token and blank now both score 5, and the result depends on how the caller breaks
            // ties. If the token is the blank already, this changes nothing.
            if (tie) {
                logits->setNumber(static_cast<std::size_t>(nemotronScriptBlank), 5);
            }
            outputs.put("logits", logits);
        }
        // A caller that sends "h_in" must send "c_in" too, as it is read without a check.
        if (auto h = inputs.multiArray("h_in")) {
            outputs.put("h_out", nemotronScriptCounted(*h));
            outputs.put("c_out", nemotronScriptCounted(*inputs.multiArray("c_in")));
            auto decoder = MultiArray::make({1, 2, 2}, MultiArrayDataType::float32);
            for (std::size_t q = 0; q < 2; ++q) {
                const std::size_t first[] = {0, q, 0};
                const std::size_t second[] = {0, q, 1};
                decoder->setNumber(first, 7);
                decoder->setNumber(second, -7);
            }
            // The fused bundle does not declare this output, so put drops it there.
            outputs.put("decoder_out", decoder);
        }
        return outputs.take();
    }

private:
    std::shared_ptr<NemotronShared> shared_;
    platform::ModelDescription description_;
};

// Numbers the fixtures across the whole process, so that several alive at once register under
// different names.
std::atomic<int> nemotronScriptInstances{0};

} // namespace

ScriptedNemotronStreamingModels::ScriptedNemotronStreamingModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    const int instance = nemotronScriptInstances++;
    // The order matters: index 0 is the encoder and index 1 the step back end wherever
    // backendNames_ is used below.
    for (const char* stage : {"encoder", "step"}) {
        backendNames_.push_back(fmt::format("scripted-nemotron-{}-{}", instance, stage));
    }
    // The factories capture this pointer and not the fixture, so they hold nothing that dies with
    // it.
    const auto shared = shared_;
    platform::ModelBackendRegistry::add(backendNames_[0], [shared](const platform::ModelBackendContext& c) {
        return std::make_unique<NemotronScriptEncoder>(shared, c.description);
    });
    platform::ModelBackendRegistry::add(backendNames_[1], [shared](const platform::ModelBackendContext& c) {
        return std::make_unique<NemotronScriptStep>(shared, c.description);
    });

    // Declares the outputs that are not omitted and writes the bundle. The stage name serves both
    // as the bundle's file name and as the key into omittedOutputs.
    const auto write = [this](const std::filesystem::path& target, const std::string& stage,
                              FakeModelBundle bundle,
                              const std::vector<std::pair<std::string, std::vector<std::size_t>>>& outs) {
        const auto omitted = options_.omittedOutputs.find(stage);
        for (const auto& [name, shape] : outs) {
            if (omitted == options_.omittedOutputs.end() || !omitted->second.contains(name)) {
                const auto type =
                    name == "cache_len_out" ? MultiArrayDataType::int32 : MultiArrayDataType::float32;
                bundle.output(name, type, shape);
            }
        }
        bundle.writeCompiled(target, stage);
    };
    // The last length of "encoded" is declared as 0 because the number of frames can differ from
    // call to call.
    write(folder() / "encoder", "encoder_int8",
          FakeModelBundle()
              .backend(backendNames_[0])
              .input("mel", MultiArrayDataType::float32, {1, nemotronScriptMels, nemotronScriptTotalFrames})
              .input("mel_length", MultiArrayDataType::int32, {1})
              .input("cache_channel", MultiArrayDataType::float32, nemotronScriptChannel)
              .input("cache_time", MultiArrayDataType::float32, nemotronScriptTime)
              .input("cache_len", MultiArrayDataType::int32, {1}),
          {{"encoded", {1, nemotronScriptEncoderDim, 0}},
           {"cache_channel_out", nemotronScriptChannel},
           {"cache_time_out", nemotronScriptTime},
           {"cache_len_out", {1}}});
    // The inputs shared by the plain prediction network and the fused stage.
    const auto prediction = [this](FakeModelBundle bundle) {
        return bundle.backend(backendNames_[1])
            .input("token", MultiArrayDataType::int32, {1, 1})
            .input("token_length", MultiArrayDataType::int32, {1})
            .input("h_in", MultiArrayDataType::float32, nemotronScriptState)
            .input("c_in", MultiArrayDataType::float32, nemotronScriptState);
    };
    write(folder(), "decoder", prediction(FakeModelBundle()),
          {{"decoder_out", {1, 2, 2}}, {"h_out", nemotronScriptState}, {"c_out", nemotronScriptState}});
    write(folder(), "joint",
          FakeModelBundle()
              .backend(backendNames_[1])
              .input("encoder", MultiArrayDataType::float32, {1, nemotronScriptEncoderDim, 1})
              .input("decoder", MultiArrayDataType::float32, {1, 2, 1}),
          {{"logits", {1, 1, 1, nemotronScriptLogits}}});
    // The fused bundle comes in addition to "decoder" and "joint", which are written in either
    // case. It takes an encoder frame but no "decoder" input.
    if (options_.fusedStage) {
        write(folder(), "decoder_joint",
              prediction(FakeModelBundle())
                  .input("encoder", MultiArrayDataType::float32, {1, nemotronScriptEncoderDim, 1}),
              {{"logits", {1, 1, 1, nemotronScriptLogits}},
               {"h_out", nemotronScriptState},
               {"c_out", nemotronScriptState}});
    }
    // Starting from an object and not from null makes an empty piece list come out as {}. The ids
    // become string keys, such as "1" for piece 1.
    nlohmann::json vocabulary = nlohmann::json::object();
    for (const auto& [id, piece] : options_.pieces) {
        vocabulary[std::to_string(id)] = piece;
    }
    writeFile(folder() / "tokenizer.json", vocabulary.dump());
    if (!options_.metadata.empty()) {
        writeFile(folder() / "metadata.json", options_.metadata);
    }
}

// Only the names go; a back end already made keeps its share of the script until it is destroyed
// itself.
ScriptedNemotronStreamingModels::~ScriptedNemotronStreamingModels() {
    for (const auto& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Turns the request into absolute call numbers. After 5 calls, a count of 2 with after = 1 marks
// calls 6 and 7: call 5 still works and the two after it throw. Overlapping requests merge, as a
// number is held once.
void ScriptedNemotronStreamingModels::failNextTokenSteps(std::size_t count, std::size_t after) {
    std::lock_guard lock(shared_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        shared_->failingSteps.insert(shared_->tokenStepCalls + after + i);
    }
}

std::vector<std::vector<float>> ScriptedNemotronStreamingModels::melInputs() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->mels;
}

std::vector<std::int64_t> ScriptedNemotronStreamingModels::cacheLengths() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->cacheLengths;
}

std::vector<std::int32_t> ScriptedNemotronStreamingModels::tokensFed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tokensFed;
}

std::vector<float> ScriptedNemotronStreamingModels::decoderInputsSeen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->decoderInputs;
}

// Includes the calls that threw.
std::size_t ScriptedNemotronStreamingModels::tokenStepCalls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tokenStepCalls;
}

} // namespace tamsel::testing
