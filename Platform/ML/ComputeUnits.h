#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Which processors a model may run on. The raw values are the platform's (0 to 3); the
// back ends here run on the CPU whatever is chosen, but the choice travels with the model.
class ComputeUnits {
public:
    enum class Case : std::int32_t { cpuOnly = 0, cpuAndGPU = 1, all = 2, cpuAndNeuralEngine = 3 };
    using enum Case;

    constexpr ComputeUnits(Case value) : value_(value) {}

    static std::optional<ComputeUnits> fromRawValue(std::int32_t rawValue);

    constexpr Case value() const { return value_; }
    constexpr std::int32_t rawValue() const { return static_cast<std::int32_t>(value_); }
    // "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine".
    std::string_view name() const;

    friend constexpr bool operator==(ComputeUnits, ComputeUnits) = default;

private:
    Case value_;
};

} // namespace platform
