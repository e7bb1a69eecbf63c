/*
 * Turns raw values into compute units and compute units into names; the range test on the way in
 * keeps the name lookup within its table.
 */
#include "Platform/ML/ComputeUnits.h"

#include <array>

namespace platform {

namespace {

// Indexed by raw value, so the order must follow Case: 2 gives "all".
constexpr std::array<std::string_view, 4> computeUnitNames{"cpuOnly", "cpuAndGPU", "all",
                                                           "cpuAndNeuralEngine"};

} // namespace

std::optional<ComputeUnits> ComputeUnits::fromRawValue(std::int32_t rawValue) {
    if (rawValue < 0 || rawValue >= static_cast<std::int32_t>(computeUnitNames.size())) {
        return std::nullopt;
    }
    return ComputeUnits(static_cast<Case>(rawValue));
}

std::string_view ComputeUnits::name() const {
    return computeUnitNames[static_cast<std::size_t>(rawValue())];
}

} // namespace platform
