#include "tests/Support/ScriptedNemotronMultilingualModels.h"

#include <functional>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Stage = ScriptedNemotronMultilingualModels::Stage;

namespace {

constexpr std::size_t projectionWidth = 640;

std::size_t size(std::int64_t value) {
    return static_cast<std::size_t>(value);
}

} // namespace

// Which frame the token-choosing stage is at, and how many symbols it has emitted there.
struct ScriptedNemotronMultilingualModels::Shared {
    std::mutex mutex;
    std::optional<std::int64_t> frame;
    std::size_t step = 0;
};

namespace {

// The token of the next symbol step at `frame`; the blank ends the frame's visit.
std::int64_t nextToken(const ScriptedNemotronMultilingualModels::Options& options,
                       ScriptedNemotronMultilingualModels::Shared& shared, std::int64_t frame) {
    std::lock_guard lock(shared.mutex);
    if (shared.frame != frame) {
        shared.frame = frame;
        shared.step = 0;
    }
    auto listed = options.tokens.find(frame);
    if (listed == options.tokens.end() || shared.step >= listed->second.size()) {
        shared.frame.reset();
        return options.vocabSize;
    }
    return listed->second[shared.step++];
}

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
    nlohmann::json metadata{
        {"chunk_mel_frames", options_.chunkMelFrames},
        {"mel_features", options_.melFeatures},
        {"vocab_size", options_.vocabSize},
        {"encoder_dim", options_.encoderDim},
        {"decoder_hidden", options_.decoderHidden},
        {"decoder_layers", options_.decoderLayers},
        {"cache_channel_shape", {1, 2, 3, 4}},
        {"cache_time_shape", {1, 2, 4, 2}},
        {"prompt_dictionary", {{"auto", 101}, {"en-US", 3}, {"de", 7}}},
        {"lang_tag_token_ids", options_.langTagTokenIds},
    };
    writeFile(folder() / "metadata.json", metadata.dump());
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

std::vector<FakeModelBackend::Call> ScriptedNemotronMultilingualModels::calls(Stage stage) const {
    auto found = backends_.find(stage);
    return found == backends_.end() ? std::vector<FakeModelBackend::Call>{} : found->second->calls();
}

void ScriptedNemotronMultilingualModels::writeBundle(Stage stage) {
    auto backend = std::make_unique<FakeModelBackend>();
    const std::vector<std::size_t> stateShape{size(options_.decoderLayers), 1, size(options_.decoderHidden)};
    const std::vector<std::size_t> logitsShape{1, 1, 1, size(options_.vocabSize) + 1};
    const std::set<std::string> omitted =
        options_.omittedOutputs.contains(stage) ? options_.omittedOutputs.at(stage) : std::set<std::string>{};
    FakeModelBundle bundle;
    bundle.backend(backend->name());
    auto output = [&](const std::string& name, MultiArrayDataType type, std::vector<std::size_t> shape) {
        if (!omitted.contains(name)) {
            bundle.output(name, type, std::move(shape));
        }
    };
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
        output("encoded", MultiArrayDataType::float32, {1, size(options_.encoderDim), 0});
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
        bundle.input("encoder_proj", MultiArrayDataType::float32, {1, options_.batchedK, projectionWidth});
        output("logits", MultiArrayDataType::float32, {1, options_.batchedK, size(options_.vocabSize) + 1});
        break;
    }
    const std::string name = bundleName(stage);
    backend->setScript([this, stage](const FakeModelBackend::Request& request) {
        const auto& outputs = request.context.description.outputDescriptionsByName;
        DictionaryFeatureProvider result;
        // Only the outputs the bundle declares; the values are made for those alone.
        auto put = [&](const std::string& output, const std::function<std::shared_ptr<MultiArray>()>& make) {
            if (outputs.contains(output)) {
                result.set(output, FeatureValue(make()));
            }
        };
        if (stage == Stage::encoder || stage == Stage::jointNoEncProjBatched) {
            throw platform::Error("The scripted multilingual stage has no script for this call");
        }
        if (auto h = request.inputs.multiArray("h_in")) {
            put("h_out", [&] { return counted(*h); });
            put("c_out", [&] { return counted(*request.inputs.multiArray("c_in")); });
        }
        if (stage == Stage::decoder) {
            put("decoder_out", [&] { return request.output("decoder_out", {}); });
            return result;
        }
        const std::string frameInput = stage == Stage::decoderJointNoEncProj ? "encoder_proj" : "encoder";
        const auto frame = static_cast<std::int64_t>(request.inputs.multiArray(frameInput)->number(0));
        const std::int64_t token = nextToken(options_, *shared_, frame);
        if (stage == Stage::decoderJointArgmax) {
            put("token_id", [&] { return request.output("token_id", {static_cast<double>(token)}); });
            return result;
        }
        std::vector<double> logits(size(options_.vocabSize) + 1, 0.0);
        logits[size(token)] = options_.chosenLogit;
        put("logits", [&] { return request.output("logits", logits); });
        return result;
    });
    bundle.writeCompiled(folder(), name.substr(0, name.size() - std::string(".mlmodelc").size()));
    backends_.emplace(stage, std::move(backend));
}

} // namespace tamsel::testing
