/*
 * Builds two presets for the five roles, fills unset roles with concrete units for a placement,
 * and names raw values for the log; the brace lists are positional, so they follow the field order
 * in the header.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsComputeUnits.h"

namespace sonqua {

using platform::ComputeUnits;

PocketTtsComputeUnits PocketTtsComputeUnits::uniform(ComputeUnits units) {
    return {units, units, units, units, units};
}

PocketTtsComputeUnits PocketTtsComputeUnits::avoidNeuralEngine() {
    return {ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndGPU, ComputeUnits::cpuOnly,
            ComputeUnits::cpuAndGPU};
}

PocketTtsComputeUnits::Resolved PocketTtsComputeUnits::resolved(PocketTtsModelPlacement placement) const {
    const ComputeUnits flowLMDefault =
        placement == PocketTtsModelPlacement::ane ? ComputeUnits::cpuAndNeuralEngine : ComputeUnits::all;
    // Resolved has no encoder member, so a set mimiEncoder is not carried over here.
    return {conditioner.value_or(ComputeUnits::all), flowLM.value_or(flowLMDefault),
            flowDecoder.value_or(ComputeUnits::all), mimiDecoder.value_or(ComputeUnits::cpuOnly)};
}

std::string pocketTtsLabel(std::int32_t rawValue) {
    if (const std::optional<ComputeUnits> units = ComputeUnits::fromRawValue(rawValue)) {
        return std::string(units->name());
    }
    return "unknown(" + std::to_string(rawValue) + ")";
}

} // namespace sonqua
