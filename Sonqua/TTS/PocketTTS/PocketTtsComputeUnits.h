#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Shared/PocketTtsModelPlacement.h"

namespace sonqua {

// The compute units each PocketTTS model is loaded with; an unset role is left to the engine.
struct PocketTtsComputeUnits {
    // What the four models of the `gpu` and `ane` placements are actually loaded with.
    struct Resolved {
        platform::ComputeUnits conditioner;
        platform::ComputeUnits flowLM;
        platform::ComputeUnits flowDecoder;
        platform::ComputeUnits mimiDecoder;

        friend bool operator==(const Resolved&, const Resolved&) = default;
    };

    // The conditioning model, for both the batched prefill and the single-token step.
    std::optional<platform::ComputeUnits> conditioner;
    // The FlowLM step model, or the stateful model under `aneState`.
    std::optional<platform::ComputeUnits> flowLM;
    std::optional<platform::ComputeUnits> flowDecoder;
    std::optional<platform::ComputeUnits> mimiDecoder;
    // The Mimi encoder of voice cloning.
    std::optional<platform::ComputeUnits> mimiEncoder;

    // Every role left to the engine.
    static PocketTtsComputeUnits defaultUnits() { return {}; }
    static PocketTtsComputeUnits uniform(platform::ComputeUnits units);
    // CPU and GPU for every role but the Mimi decoder, which runs on the CPU alone.
    static PocketTtsComputeUnits avoidNeuralEngine();

    // Unset roles take all, except the FlowLM step of `ane` (cpuAndNeuralEngine) and the Mimi
    // decoder (cpuOnly).
    Resolved resolved(PocketTtsModelPlacement placement) const;

    // Equal when the stored fields are: a set field equals only the same set field.
    friend bool operator==(const PocketTtsComputeUnits&, const PocketTtsComputeUnits&) = default;
};

// The name of the compute units with that raw value in load log lines: "cpuOnly", "cpuAndGPU", "all",
// "cpuAndNeuralEngine", or "unknown(" + the raw value + ")" for any other.
std::string pocketTtsLabel(std::int32_t rawValue);

} // namespace sonqua
