/*
 * Sets up fake back ends whose answers follow a script, then writes model bundles that name those
 * back ends, and a vocabulary, into a temporary folder. The decoder and encoder scripts work out
 * each answer from the request alone, while the joint keeps a position in its token lists between
 * calls. The same omission list steers both what a script returns and what its bundle declares.
 * Afterwards the accessors read back the requests that the back ends recorded.
 */
#include "tests/Support/ScriptedUnifiedModels.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArrayDataType;

namespace {

const std::vector<std::size_t> unifiedScriptState{2, 1, 640};
constexpr int unifiedScriptBlank = 1024;

// A stage without an entry in the map keeps all its outputs. Ask this both when answering and when
// declaring an output, or a bundle would promise something its back end does not return.
bool unifiedScriptKeeps(const ScriptedUnifiedModels::Options& options, const std::string& stage,
                        const std::string& output) {
    const auto found = options.omittedOutputs.find(stage);
    return found == options.omittedOutputs.end() || !found->second.contains(output);
}

} // namespace

ScriptedUnifiedModels::ScriptedUnifiedModels(Options options)
    : options_(std::move(options)), cursor_(std::make_shared<std::pair<std::optional<int>, std::size_t>>()) {
    // The scripts capture this copy instead of the object, so they do not depend on its address.
    // It is taken from the member because the constructor's parameter has already been moved from.
    const Options script = options_;
    decoder_.setScript([script](const FakeModelBackend::Request& request) {
        DictionaryFeatureProvider outputs;
        const double fed = request.inputs.multiArray("targets")->number(0);
        if (unifiedScriptKeeps(script, "decoder", "decoder")) {
            outputs.set("decoder",
                        FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32, {1, 1, 1}, {fed})));
        }
        // Each state output is its input plus 1, so a state that started at zero and was fed back
        // tells how many decoder steps led to it. The input is read even when the matching output
        // is left out.
        for (const auto& [in, out] : {std::pair{"h_in", "h_out"}, std::pair{"c_in", "c_out"}}) {
            auto values = FakeModelBackend::values(*request.inputs.multiArray(in));
            for (double& value : values) {
                value += 1;
            }
            if (unifiedScriptKeeps(script, "decoder", out)) {
                outputs.set(out, FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32,
                                                                      unifiedScriptState, values)));
            }
        }
        return outputs;
    });
    // The lambda holds the position through a shared pointer, so copies of the script advance one
    // common position, and the lambda can change it without being mutable.
    const auto cursor = cursor_;
    joint_.setScript([script, cursor](const FakeModelBackend::Request& request) {
        const int key = static_cast<int>(request.inputs.multiArray("encoder_step")->number(0));
        // An empty key differs from every number, so the first call and the call after a blank
        // both start the list again. With tokens {5: {7, 8}}, four calls on key 5 return 7, 8,
        // 1024 and 7.
        if (cursor->first != key) {
            *cursor = {key, 0};
        }
        // Taken before the position advances, so the probability carries the index of the token
        // returned: on key 5 the second token gets 5.01.
        const std::size_t step = cursor->second;
        int token = unifiedScriptBlank;
        const auto found = script.tokens.find(key);
        if (found != script.tokens.end() && cursor->second < found->second.size()) {
            token = found->second[cursor->second++];
        }
        const double prob = key + static_cast<double>(step) / 100.0;
        // Clearing the key is enough, since the next call then sets the position back to 0. A
        // blank that stands in the token list itself ends the visit too.
        if (token == unifiedScriptBlank) {
            cursor->first.reset();
        }
        DictionaryFeatureProvider outputs;
        if (unifiedScriptKeeps(script, "joint", "token_id")) {
            outputs.set("token_id", FeatureValue(FakeModelBackend::array(MultiArrayDataType::int32, {1},
                                                                         {double(token)})));
        }
        if (unifiedScriptKeeps(script, "joint", "token_prob")) {
            outputs.set("token_prob",
                        FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32, {1}, {prob})));
        }
        return outputs;
    });
    auto decoder = FakeModelBundle()
                       .backend(decoder_.name())
                       .input("targets", MultiArrayDataType::int32, {1, 1})
                       .input("target_length", MultiArrayDataType::int32, {1})
                       .input("h_in", MultiArrayDataType::float32, unifiedScriptState)
                       .input("c_in", MultiArrayDataType::float32, unifiedScriptState);
    for (const char* name : {"decoder", "h_out", "c_out"}) {
        if (unifiedScriptKeeps(options_, "decoder", name)) {
            // The name is a C string, so it is turned into a std::string to compare the text and
            // not the pointers.
            decoder.output(name, MultiArrayDataType::float32,
                           std::string(name) == "decoder" ? std::vector<std::size_t>{1, 1, 1}
                                                          : unifiedScriptState);
        }
    }
    decoder.writeCompiled(folder(), "parakeet_unified_decoder");
    auto joint = FakeModelBundle()
                     .backend(joint_.name())
                     .input("encoder_step", MultiArrayDataType::float32, {1, 2, 1})
                     .input("decoder_step", MultiArrayDataType::float32, {1, 1, 1});
    if (unifiedScriptKeeps(options_, "joint", "token_id")) {
        joint.output("token_id", MultiArrayDataType::int32, {1});
    }
    if (unifiedScriptKeeps(options_, "joint", "token_prob")) {
        joint.output("token_prob", MultiArrayDataType::float32, {1});
    }
    joint.writeCompiled(folder(), "parakeet_unified_joint_decision_single_step");
    if (!options_.encoderFile.empty()) {
        // The default 769 mel frames give 768 / 8 = 96 encoder frames. The subtraction is
        // unsigned, so melFrames has to be at least 1.
        const std::size_t frames = (options_.melFrames - 1) / 8;
        encoder_.setScript([frames](const FakeModelBackend::Request& request) {
            // The array is laid out channel by channel: the first `frames` values are the keys in
            // channel 0, and channel 1 stays at 0.5. Frame 3 of call 2 gets key 203. Keys of
            // different calls stay distinct as long as a call has at most 100 frames.
            std::vector<double> values(2 * frames, 0.5);
            for (std::size_t t = 0; t < frames; ++t) {
                values[t] = static_cast<double>(request.callIndex * 100 + t);
            }
            // Follows the length given in the request, not the bundle's fixed shape, so a shorter
            // recording reports fewer valid frames: 100 gives 12.
            const double length = std::floor(request.inputs.multiArray("mel_length")->number(0) / 8);
            DictionaryFeatureProvider outputs;
            outputs.set("encoder", FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32,
                                                                        {1, 2, frames}, values)));
            outputs.set("encoder_length",
                        FeatureValue(FakeModelBackend::array(MultiArrayDataType::int32, {1}, {length})));
            return outputs;
        });
        // The name is cut by the nine characters of ".mlmodelc", so encoderFile has to end with
        // that suffix.
        FakeModelBundle()
            .backend(encoder_.name())
            .input("mel", MultiArrayDataType::float32, {1, 128, options_.melFrames})
            .input("mel_length", MultiArrayDataType::int32, {1})
            .output("encoder", MultiArrayDataType::float32, {1, 2, frames})
            .output("encoder_length", MultiArrayDataType::int32, {1})
            .writeCompiled(folder(), options_.encoderFile.substr(0, options_.encoderFile.size() - 9));
    }
    // Starting from an explicit object makes an empty piece list come out as {} where a default
    // json value would be written as null.
    nlohmann::json vocabulary = nlohmann::json::object();
    for (const auto& [id, piece] : options_.pieces) {
        vocabulary[std::to_string(id)] = piece;
    }
    writeFile(folder() / "vocab.json", vocabulary.dump());
}

std::filesystem::path ScriptedUnifiedModels::decoderBundle() const {
    return folder() / "parakeet_unified_decoder.mlmodelc";
}

std::filesystem::path ScriptedUnifiedModels::jointBundle() const {
    return folder() / "parakeet_unified_joint_decision_single_step.mlmodelc";
}

// Keeps only element 0 of the state, which is enough to follow the count because the script raises
// all elements alike.
std::vector<ScriptedUnifiedModels::DecoderCall> ScriptedUnifiedModels::decoderCalls() const {
    std::vector<DecoderCall> calls;
    for (const auto& call : decoder_.calls()) {
        calls.push_back({static_cast<std::int32_t>(call.inputs.at("targets").values.at(0)),
                         static_cast<float>(call.inputs.at("h_in").values.at(0))});
    }
    return calls;
}

std::vector<std::int64_t> ScriptedUnifiedModels::encoderMelLengths() const {
    std::vector<std::int64_t> lengths;
    for (const auto& call : encoder_.calls()) {
        lengths.push_back(static_cast<std::int64_t>(call.inputs.at("mel_length").values.at(0)));
    }
    return lengths;
}

std::size_t ScriptedUnifiedModels::jointCalls() const {
    return joint_.calls().size();
}

} // namespace tamsel::testing
