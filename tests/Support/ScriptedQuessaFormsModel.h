#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A QUESSA forms model on a scripted back end, written as "quessa_forms_fp16_options32.mlmodelc" (and
// as a package when asked). It gives the scripted 32 logits and probabilities and records every call's
// inputs. Its interface can be bent to test the check at creation. The back end is registered for the
// object's lifetime.
class ScriptedQuessaFormsModel {
public:
    struct Options {
        std::vector<float> logits = std::vector<float>(32, 0.0f);
        std::vector<float> probabilities = std::vector<float>(32, 0.0f);
        // The declared and given type and shape of the two outputs.
        platform::MultiArrayDataType outputType = platform::MultiArrayDataType::float32;
        std::vector<std::size_t> outputShape{1, 32};
        // Declares "option_ids" with this shape instead of [1, 32, 96].
        std::optional<std::vector<std::size_t>> optionIdsShape;
        // Declares one more input.
        std::string extraInput;
        // Leaves "probabilities" out of the interface.
        bool declaresProbabilities = true;
    };

    ScriptedQuessaFormsModel();
    explicit ScriptedQuessaFormsModel(Options options);
    ~ScriptedQuessaFormsModel();
    ScriptedQuessaFormsModel(const ScriptedQuessaFormsModel&) = delete;
    ScriptedQuessaFormsModel& operator=(const ScriptedQuessaFormsModel&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }
    std::filesystem::path compiledModel() const;
    // Writes the model as "<name>.mlpackage" into `folder` and returns its path.
    std::filesystem::path writePackage(const std::filesystem::path& folder, const std::string& name) const;

    struct Call {
        std::vector<std::int32_t> contextIds;
        std::vector<std::int32_t> optionIds;
        std::vector<std::int32_t> optionMask;
    };
    std::vector<Call> calls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
};

} // namespace tamsel::testing
