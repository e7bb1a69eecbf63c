#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A g2pW polyphone bundle ("g2pw.mlmodelc") with the four int32 inputs ("input_ids",
// "attention_mask", "token_type_ids" [1, L], "target_position" [1]) whose logits are scripted per
// target position: one score per label, zeros for a position without a script. Every call's inputs
// are recorded.
class ScriptedG2pwModel {
public:
    struct Options {
        std::size_t maxLength = 512;
        std::size_t labelCount = 4;
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        // Another name makes the model lack "logits".
        std::string logitsName = "logits";
    };

    struct Call {
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int32_t> tokenTypeIds;
        std::int32_t targetPosition = 0;
    };

    ScriptedG2pwModel();
    explicit ScriptedG2pwModel(Options options);
    ScriptedG2pwModel(const ScriptedG2pwModel&) = delete;
    ScriptedG2pwModel& operator=(const ScriptedG2pwModel&) = delete;

    const std::shared_ptr<platform::Model>& model() const { return model_; }

    // The scores of the prediction whose "target_position" is `position`.
    void setLogits(std::int32_t position, std::vector<double> logits);
    // Every later prediction throws std::runtime_error with this text.
    void failWith(std::string message);
    std::vector<Call> calls() const;

private:
    Options options_;
    TemporaryDirectory directory_;
    FakeModelBackend backend_;
    std::shared_ptr<platform::Model> model_;
    struct Script;
    std::shared_ptr<Script> script_;
};

} // namespace tamsel::testing
