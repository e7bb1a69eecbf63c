/*
 * Writes a folder of fake model bundles on construction and answers their predictions from a
 * script instead of a network. The encoder stage stamps a frame number, a marker and a state
 * ordinal into its outputs; the caller hands those frames on, and the token-choosing stages read
 * the stamps back to look up a token. Beyond the stamps, these stages share a mutex-guarded
 * position in the current frame's token list, which the batched joint sets and the single-step
 * stages continue. A fresh recording has to start with a cache length of 1, since chunk numbers
 * and state ordinals are derived from it.
 */
#include "tests/Support/ScriptedNemotronMultilingualModels.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Stage = ScriptedNemotronMultilingualModels::Stage;

namespace {

// Values per "encoder_proj" row. The declared shapes, the writes in `encode` and the row stride in
// `scoreWindow` all rest on it, so they stay in step.
constexpr std::size_t projectionWidth = 640;

// For options that are non-negative by contract; a negative one would wrap to a huge dimension.
std::size_t size(std::int64_t value) {
    return static_cast<std::size_t>(value);
}

} // namespace

// Which frame the token-choosing stage is at, and how many symbols it has emitted there.
struct ScriptedNemotronMultilingualModels::Shared {
    // Guards all the members below. Stages run on separate back ends, so an encoder call may
    // overlap a token-choosing one.
    std::mutex mutex;
    // Empty between visits, which lets the same frame number be visited again from the start of
    // its list.
    std::optional<std::int64_t> frame;
    std::size_t step = 0;
    // Fresh encoder states seen, and the cache length of the encoder's latest call.
    std::int64_t freshStates = 0;
    // Starts at 0, so that the very first call with a length of 1 already counts as a fresh state.
    double lastCacheLength = 0;
};

namespace {

using Script = std::map<std::int64_t, std::vector<std::int64_t>>;

// The frame a step names, and which fresh state's script it runs.
struct NamedFrame {
    std::int64_t frame = 0;
    // False for a zero-filled row, which would otherwise pass for frame 0.
    bool real = false;
    std::int64_t freshState = 0;
};

// Reads three consecutive values from a flat offset, so the array needs at least offset + 3 of
// them. In a projected window, row 1 starts at offset 640; a single step uses offset 0.
NamedFrame namedFrame(const MultiArray& step, std::size_t offset = 0) {
    return {static_cast<std::int64_t>(step.number(offset)), step.number(offset + 1) == 1.0,
            static_cast<std::int64_t>(step.number(offset + 2))};
}

// Ordinals 0 and 1 select `tokens`, 2 and above `passTokens`. The reference points into the
// options and lives as long as they do.
const Script& scriptOf(const ScriptedNemotronMultilingualModels::Options& options, const NamedFrame& named) {
    return named.freshState >= 2 ? options.passTokens : options.tokens;
}

// The token of the next symbol step at a frame; the blank ends the frame's visit.
std::int64_t nextToken(const ScriptedNemotronMultilingualModels::Options& options,
                       ScriptedNemotronMultilingualModels::Shared& shared, const NamedFrame& named) {
    // Held to the end, so that comparing the frame and advancing the step are one action.
    std::lock_guard lock(shared.mutex);
    const std::int64_t frame = named.frame;
    // A new frame number restarts the count; the same number carries on where the last call, or
    // the batched joint's hit, left off. With script {5: {3, 9}} and a vocabulary of 16, four
    // calls at frame 5 return 3, 9, 16 and then 3 again.
    if (shared.frame != frame) {
        shared.frame = frame;
        shared.step = 0;
    }
    const Script& script = scriptOf(options, named);
    auto listed = script.find(frame);
    if (listed == script.end() || shared.step >= listed->second.size()) {
        // Forgetting the frame with the blank is what makes a later visit to the same number, as
        // in a second pass, begin at step 0.
        shared.frame.reset();
        return options.vocabSize;
    }
    return listed->second[shared.step++];
}

// Builds a new array and leaves the input as it was, so a caller that discards the result still
// holds its earlier count.
std::shared_ptr<MultiArray> counted(const MultiArray& state) {
    auto next = MultiArray::make(state.shape(), MultiArrayDataType::float32);
    for (std::size_t i = 0; i < state.count(); ++i) {
        next->setNumber(i, state.number(i) + 1);
    }
    return next;
}

} // namespace

ScriptedNemotronMultilingualModels::ScriptedNemotronMultilingualModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // The two cache shapes repeat the ones `writeBundle` declares for the encoder; change them
    // together.
    nlohmann::json metadata{
        {"chunk_mel_frames", options_.chunkMelFrames},
        {"mel_features", options_.melFeatures},
        {"vocab_size", options_.vocabSize},
        {"encoder_dim", options_.encoderDim},
        {"decoder_hidden", options_.decoderHidden},
        {"decoder_layers", options_.decoderLayers},
        {"cache_channel_shape", {1, 2, 3, 4}},
        {"cache_time_shape", {1, 2, 4, 2}},
        {"prompt_dictionary", options_.promptDictionary},
        {"lang_tag_token_ids", options_.langTagTokenIds},
    };
    writeFile(folder() / "metadata.json", metadata.dump());
    // Starts as an object so that an empty `pieces` is written as {} and not as null.
    nlohmann::json vocabulary = nlohmann::json::object();
    for (const auto& [id, piece] : options_.pieces) {
        vocabulary[std::to_string(id)] = piece;
    }
    writeFile(folder() / "tokenizer.json", vocabulary.dump());
    for (Stage stage : options_.stages) {
        writeBundle(stage);
    }
}

ScriptedNemotronMultilingualModels::~ScriptedNemotronMultilingualModels() = default;

// Each name ends in ".mlmodelc", which `writeBundle` relies on when it cuts the extension off by
// length.
std::string ScriptedNemotronMultilingualModels::bundleName(Stage stage) {
    switch (stage) {
    case Stage::encoder:
        return "encoder.mlmodelc";
    case Stage::decoder:
        return "decoder.mlmodelc";
    case Stage::joint:
        return "joint.mlmodelc";
    case Stage::decoderJoint:
        return "decoder_joint.mlmodelc";
    case Stage::decoderJointArgmax:
        return "decoder_joint_argmax.mlmodelc";
    case Stage::decoderJointNoEncProj:
        return "decoder_joint_noencproj.mlmodelc";
    case Stage::jointNoEncProjBatched:
        return "joint_noencproj_batched.mlmodelc";
    }
    return {};
}

// One character stands for 1280 samples, 80 ms at 16 kHz. The default chunk of 56 mel frames has
// 56 * 160 = 8960 samples, so a pattern of seven characters fills it.
std::vector<float> ScriptedNemotronMultilingualModels::windows(const std::string& pattern) {
    std::vector<float> samples(pattern.size() * 1280, 0.0f);
    for (std::size_t w = 0; w < pattern.size(); ++w) {
        if (pattern[w] != 'L') {
            continue;
        }
        for (std::size_t i = 0; i < 1280; ++i) {
            // The phase restarts with each window, so loud windows are identical wherever they
            // stand.
            samples[w * 1280 + i] = 0.1f * std::sin(0.3f * static_cast<float>(i));
        }
    }
    return samples;
}

DictionaryFeatureProvider
ScriptedNemotronMultilingualModels::encode(const FakeModelBackend::Request& request,
                                           DictionaryFeatureProvider& result) const {
    const double cacheLength = request.inputs.multiArray("cache_len")->number(0);
    std::int64_t freshState = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // Counts the change to length 1, not each call with it: lengths 1, 2, 3, 1, 2 give
        // ordinals 1, 1, 1, 2, 2, while a first chunk repeated straight away keeps its ordinal.
        if (cacheLength == 1 && shared_->lastCacheLength != 1) {
            shared_->freshStates += 1;
        }
        shared_->lastCacheLength = cacheLength;
        freshState = shared_->freshStates;
    }
    // A later chunk belongs to the fresh state its caches came from.
    const auto cacheTime = request.inputs.multiArray("cache_time");
    // Needed when states interleave: if state 1 sends its third chunk after state 2 has begun, the
    // count is 2 but "cache_time" still says 1. Without a "cache_time" input the latest count
    // stands.
    if (cacheLength != 1 && cacheTime && cacheTime->number(0) >= 1) {
        freshState = static_cast<std::int64_t>(cacheTime->number(0));
    }
    // With 7 frames per chunk, a cache length of 3 gives chunk 2 and frames 14 to 20.
    const auto chunkIndex = static_cast<std::int64_t>(cacheLength) - 1;
    const std::size_t frames = options_.encoderFrames;
    const auto dimension = size(options_.encoderDim);
    std::vector<double> encoded(dimension * frames, 0.0);
    std::vector<double> projected(frames * projectionWidth, 0.0);
    for (std::size_t t = 0; t < frames; ++t) {
        const double frame =
            static_cast<double>(chunkIndex * static_cast<std::int64_t>(frames)) + static_cast<double>(t);
        // "encoded" is laid out channel by channel, so value c of frame t sits at c * frames + t;
        // "encoder_proj" is laid out frame by frame. The three stamps need an `encoderDim` of at
        // least 3.
        encoded[0 * frames + t] = frame;
        encoded[1 * frames + t] = 1;
        encoded[2 * frames + t] = static_cast<double>(freshState);
        projected[t * projectionWidth] = frame;
        projected[t * projectionWidth + 1] = 1;
        projected[t * projectionWidth + 2] = static_cast<double>(freshState);
    }
    const auto& outputs = request.context.description.outputDescriptionsByName;
    result.set("encoded", FeatureValue(request.output("encoded", encoded)));
    if (outputs.contains("encoder_proj")) {
        result.set("encoder_proj", FeatureValue(request.output("encoder_proj", projected)));
    }
    // Writes in the output's declared type but the input's shape. The check comes first because an
    // omitted output has no description to take the type from.
    auto plusOne = [&](const std::string& input, const std::string& output) {
        if (outputs.contains(output)) {
            auto next = FakeModelBackend::array(outputs.at(output).multiArrayConstraint->dataType,
                                                request.inputs.multiArray(input)->shape(), {});
            const auto& source = *request.inputs.multiArray(input);
            for (std::size_t i = 0; i < source.count(); ++i) {
                next->setNumber(i, source.number(i) + 1);
            }
            result.set(output, FeatureValue(next));
        }
    };
    plusOne("cache_len", "cache_len_out");
    // The stateful bundle has neither cache input, so this branch also keeps the clone below from
    // dereferencing a missing "cache_time".
    if (request.inputs.multiArray("cache_channel")) {
        plusOne("cache_channel", "cache_channel_out");
        // Cloned so the caller's array stays unchanged. Element 0 closes the loop: the next chunk
        // reads its ordinal from there.
        auto nextTime = platform::cloneMultiArray(*cacheTime);
        nextTime->setNumber(0, static_cast<double>(freshState));
        result.set("cache_time_out", FeatureValue(nextTime));
    }
    return result;
}

// Scores a whole window at once, each row by the first token of its frame. With script {8: {3, 9},
// 10: {5}} and rows for frames 7 to 10, the rows favour 16, 3, 16 and 5, and the shared position
// becomes frame 8, step 1, so the next single step at frame 8 yields 9.
DictionaryFeatureProvider
ScriptedNemotronMultilingualModels::scoreWindow(const FakeModelBackend::Request& request,
                                                DictionaryFeatureProvider& result) const {
    const auto& window = *request.inputs.multiArray("encoder_proj");
    const std::size_t rows = options_.batchedLogitsRows.value_or(window.shape()[1]);
    const std::size_t tokens = size(options_.vocabSize) + 1;
    std::vector<double> logits(rows * tokens, 0.0);
    bool hit = false;
    for (std::size_t i = 0; i < rows; ++i) {
        const NamedFrame named = namedFrame(window, i * projectionWidth);
        const Script& script = scriptOf(options_, named);
        auto listed = script.find(named.frame);
        // The blank stands for padding rows, unlisted frames and empty lists alike.
        std::int64_t token = options_.vocabSize;
        if (named.real && listed != script.end() && !listed->second.empty()) {
            token = listed->second.front();
            // Only the first hit may set the position; a later row would overwrite it and the
            // drain at the first hit would start its list over.
            if (!hit) {
                // The drain after this hit continues the frame's list.
                std::lock_guard lock(shared_->mutex);
                shared_->frame = named.frame;
                shared_->step = 1;
                hit = true;
            }
        }
        logits[i * tokens + size(token)] = options_.chosenLogit;
    }
    // The shared position has been set by now even when the bundle leaves "logits" out.
    if (request.context.description.outputDescriptionsByName.contains("logits")) {
        result.set("logits", FeatureValue(request.output("logits", logits)));
    }
    return result;
}

// A stage without a bundle gives an empty list, the same as one that was never called.
std::vector<FakeModelBackend::Call> ScriptedNemotronMultilingualModels::calls(Stage stage) const {
    auto found = backends_.find(stage);
    return found == backends_.end() ? std::vector<FakeModelBackend::Call>{} : found->second->calls();
}

// Declares the stage's inputs and outputs, installs the script that answers its calls, then writes
// the bundle under the back end's name.
void ScriptedNemotronMultilingualModels::writeBundle(Stage stage) {
    auto backend = std::make_unique<FakeModelBackend>();
    const std::vector<std::size_t> stateShape{size(options_.decoderLayers), 1, size(options_.decoderHidden)};
    const std::vector<std::size_t> logitsShape{1, 1, 1, size(options_.vocabSize) + 1};
    const std::set<std::string> omitted =
        options_.omittedOutputs.contains(stage) ? options_.omittedOutputs.at(stage) : std::set<std::string>{};
    FakeModelBundle bundle;
    bundle.backend(backend->name());
    // Leaving an output out of the description is enough to suppress it in `put` as well, since
    // that checks the same description.
    auto output = [&](const std::string& name, MultiArrayDataType type, std::vector<std::size_t> shape) {
        if (!omitted.contains(name)) {
            bundle.output(name, type, std::move(shape));
        }
    };
    // Named by exclusion: the decoder and the fused stages carry the recurrent state. A new
    // enumerator counts as a step stage unless it is added here.
    const bool stepStage =
        stage != Stage::encoder && stage != Stage::joint && stage != Stage::jointNoEncProjBatched;
    if (stepStage) {
        bundle.input("token", MultiArrayDataType::int32, {1, 1})
            .input("token_length", MultiArrayDataType::int32, {1})
            .input("h_in", MultiArrayDataType::float32, stateShape)
            .input("c_in", MultiArrayDataType::float32, stateShape);
        output("h_out", MultiArrayDataType::float32, stateShape);
        output("c_out", MultiArrayDataType::float32, stateShape);
    }
    const std::vector<std::size_t> encoderStep{1, size(options_.encoderDim), 1};
    switch (stage) {
    case Stage::encoder:
        bundle.input("mel", MultiArrayDataType::float32, {})
            .input("mel_length", MultiArrayDataType::int32, {1})
            .input("cache_len", MultiArrayDataType::int32, {1})
            .input("prompt_id", MultiArrayDataType::int32, {1});
        if (options_.statefulEncoder) {
            bundle.state("cache_channel", MultiArrayDataType::float32, {1, 2, 3, 4});
        } else {
            bundle.input("cache_channel", MultiArrayDataType::float32, {1, 2, 3, 4})
                .input("cache_time", MultiArrayDataType::float32, {1, 2, 4, 2});
        }
        output("encoded", MultiArrayDataType::float32,
               {1, size(options_.encoderDim), options_.encoderFrames});
        if (options_.encoderProj) {
            output("encoder_proj", MultiArrayDataType::float32, {1, options_.encoderFrames, projectionWidth});
        }
        if (!options_.statefulEncoder) {
            output("cache_channel_out", MultiArrayDataType::float32, {1, 2, 3, 4});
            output("cache_time_out", MultiArrayDataType::float32, {1, 2, 4, 2});
        }
        output("cache_len_out", MultiArrayDataType::int32, {1});
        break;
    case Stage::decoder:
        output("decoder_out", MultiArrayDataType::float32, {1, size(options_.decoderHidden), 1});
        break;
    case Stage::joint:
        bundle.input("encoder", MultiArrayDataType::float32, encoderStep)
            .input("decoder", MultiArrayDataType::float32, {1, size(options_.decoderHidden), 1});
        output("logits", MultiArrayDataType::float32, logitsShape);
        break;
    case Stage::decoderJoint:
        bundle.input("encoder", MultiArrayDataType::float32, encoderStep);
        output("logits", MultiArrayDataType::float32, logitsShape);
        break;
    case Stage::decoderJointArgmax:
        bundle.input("encoder", MultiArrayDataType::float32, encoderStep);
        output("token_id", MultiArrayDataType::int32, {1});
        break;
    case Stage::decoderJointNoEncProj:
        bundle.input("encoder_proj", MultiArrayDataType::float32, {1, 1, projectionWidth});
        output("logits", MultiArrayDataType::float32, logitsShape);
        break;
    case Stage::jointNoEncProjBatched:
        bundle.input("encoder_proj", MultiArrayDataType::float32, {1, options_.batchedK, projectionWidth})
            .input("decoder", MultiArrayDataType::float32, {1, size(options_.decoderHidden), 1});
        output("logits", options_.batchedLogitsType,
               {1, options_.batchedLogitsRows.value_or(options_.batchedK), 1, size(options_.vocabSize) + 1});
        break;
    }
    const std::string name = bundleName(stage);
    // Captures `this`, which stays valid because the class can be neither copied nor moved and
    // `backends_`, declared last, is destroyed before the options and shared state.
    backend->setScript([this, stage](const FakeModelBackend::Request& request) {
        const auto& outputs = request.context.description.outputDescriptionsByName;
        // Comes before the scripted failure, so a failing call takes its time too.
        if (auto delay = options_.delays.find(stage); delay != options_.delays.end()) {
            std::this_thread::sleep_for(delay->second);
        }
        if (options_.failingCalls.contains(stage) &&
            options_.failingCalls.at(stage).contains(request.callIndex)) {
            throw platform::Error(fmt::format("Scripted failure of call {}", request.callIndex));
        }
        DictionaryFeatureProvider result;
        // Only the outputs the bundle declares; the values are made for those alone.
        auto put = [&](const std::string& outputName,
                       const std::function<std::shared_ptr<MultiArray>()>& make) {
            if (outputs.contains(outputName)) {
                result.set(outputName, FeatureValue(make()));
            }
        };
        if (stage == Stage::encoder) {
            return encode(request, result);
        }
        if (stage == Stage::jointNoEncProjBatched) {
            return scoreWindow(request, result);
        }
        // Present for step stages only; the plain joint has no state and goes straight on to
        // choosing a token.
        if (auto h = request.inputs.multiArray("h_in")) {
            put("h_out", [&] { return counted(*h); });
            put("c_out", [&] { return counted(*request.inputs.multiArray("c_in")); });
        }
        // Ends here because the decoder gets no encoder frame; in this layout the joint picks the
        // token.
        if (stage == Stage::decoder) {
            put("decoder_out", [&] { return request.output("decoder_out", {}); });
            return result;
        }
        const std::string frameInput = stage == Stage::decoderJointNoEncProj ? "encoder_proj" : "encoder";
        const NamedFrame named = namedFrame(*request.inputs.multiArray(frameInput));
        // Thrown before `nextToken`, so a failed call does not use up a symbol of the script.
        if (options_.failInPasses && named.freshState >= 2) {
            throw platform::Error("Scripted failure in a second pass");
        }
        // Taken once per call and outside `put`: the script advances even if the output is not
        // declared.
        const std::int64_t token = nextToken(options_, *shared_, named);
        if (stage == Stage::decoderJointArgmax) {
            put("token_id", [&] { return request.output("token_id", {static_cast<double>(token)}); });
            return result;
        }
        // One slot more than the vocabulary, because the blank's id is `vocabSize` itself.
        std::vector<double> logits(size(options_.vocabSize) + 1, 0.0);
        logits[size(token)] = options_.chosenLogit;
        put("logits", [&] { return request.output("logits", logits); });
        return result;
    });
    // Passes the name without its extension: "joint.mlmodelc" has 14 characters, less 9 leaves
    // "joint".
    bundle.writeCompiled(folder(), name.substr(0, name.size() - std::string(".mlmodelc").size()));
    // Hands over ownership; otherwise the back end would be destroyed on return. The script stays
    // valid because only the pointer moves.
    backends_.emplace(stage, std::move(backend));
}

} // namespace tamsel::testing
