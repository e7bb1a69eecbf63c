/*
 * Stands in for a polyphone model: it writes a bundle to a temporary folder, loads it as a model
 * and answers its predictions from a table of logits. The table and the failure text sit in one
 * mutex-guarded block shared with the back end's script, so a test can change them between
 * predictions. The calls are read back from the back end's own record and turned into int32
 * vectors.
 */
#include "tests/Support/ScriptedG2pwModel.h"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "Platform/ML/FeatureValue.h"
#include "tests/Support/FakeModelBundle.h"

namespace tamsel::testing {

struct ScriptedG2pwModel::Script {
    std::mutex mutex;
    std::map<std::int32_t, std::vector<double>> logits;
    std::optional<std::string> failure;
};

namespace {

std::vector<std::int32_t> recordedInt32s(const FakeModelBackend::RecordedArray& array) {
    return std::vector<std::int32_t>(array.values.begin(), array.values.end());
}

} // namespace

ScriptedG2pwModel::ScriptedG2pwModel() : ScriptedG2pwModel(Options()) {}

ScriptedG2pwModel::ScriptedG2pwModel(Options options)
    : options_(std::move(options)), script_(std::make_shared<Script>()) {
    const auto i32 = platform::MultiArrayDataType::int32;
    const std::filesystem::path bundle =
        FakeModelBundle()
            .backend(backend_.name())
            .input("input_ids", i32, {1, options_.maxLength})
            .input("attention_mask", i32, {1, options_.maxLength})
            .input("token_type_ids", i32, {1, options_.maxLength})
            .input("target_position", i32, {1})
            .output(options_.logitsName, options_.logitsType, {1, options_.labelCount})
            .writeCompiled(directory_.path(), "g2pw");
    const std::string logitsName = options_.logitsName;
    const std::size_t labelCount = options_.labelCount;
    // The closure holds its own reference to the script and copies of the name and label count, so
    // it never reaches back into this object.
    backend_.setScript([script = script_, logitsName, labelCount](const FakeModelBackend::Request& request) {
        const auto position =
            static_cast<std::int32_t>(request.inputs.multiArray("target_position")->number(0));
        std::vector<double> logits(labelCount, 0.0);
        {
            std::lock_guard guard(script->mutex);
            // The failure is checked before the scores and is never cleared, so once set it wins
            // over scripted positions too.
            if (script->failure) {
                throw std::runtime_error(*script->failure);
            }
            // A scripted vector replaces the zeros whole: after setLogits(3, {0, 2, 0, 0}) target
            // 3 gets those four scores, while target 4 still gets labelCount zeros.
            if (const auto found = script->logits.find(position); found != script->logits.end()) {
                logits = found->second;
            }
        }
        platform::DictionaryFeatureProvider outputs;
        outputs.set(logitsName, platform::FeatureValue(request.output(logitsName, logits)));
        return outputs;
    });
    // Loading comes last because it needs the bundle on disk, which names this back end.
    model_ = platform::Model::load(bundle);
}

void ScriptedG2pwModel::setLogits(std::int32_t position, std::vector<double> logits) {
    std::lock_guard guard(script_->mutex);
    script_->logits[position] = std::move(logits);
}

void ScriptedG2pwModel::failWith(std::string message) {
    std::lock_guard guard(script_->mutex);
    script_->failure = std::move(message);
}

std::vector<ScriptedG2pwModel::Call> ScriptedG2pwModel::calls() const {
    std::vector<Call> calls;
    for (const FakeModelBackend::Call& call : backend_.calls()) {
        calls.push_back({recordedInt32s(call.inputs.at("input_ids")),
                         recordedInt32s(call.inputs.at("attention_mask")),
                         recordedInt32s(call.inputs.at("token_type_ids")),
                         static_cast<std::int32_t>(call.inputs.at("target_position").values.at(0))});
    }
    return calls;
}

} // namespace tamsel::testing
