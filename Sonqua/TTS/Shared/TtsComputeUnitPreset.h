#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "Platform/ML/ComputeUnits.h"

namespace sonqua {

// Where a caller asks a speech-synthesis engine to run its stages. The raw value and the command-line
// form of `defaultPreset` are both "default".
class TtsComputeUnitPreset {
public:
    enum class Case { defaultPreset, allAne, cpuAndGpu, cpuOnly, aneTailGpu };
    using enum Case;

    constexpr TtsComputeUnitPreset(Case value) : value_(value) {}

    // "default", "allAne", "cpuAndGpu", "cpuOnly", "aneTailGpu", exactly.
    static std::optional<TtsComputeUnitPreset> fromRawValue(std::string_view rawValue);
    // A command-line or configuration form, lower-cased and then matched exactly: the canonical
    // forms and "ane", "neural-engine", "cpuandgpu", "gpu", "cpu", "cpuonly", "anetailgpu", "m5".
    static std::optional<TtsComputeUnitPreset> fromCliValue(std::string_view cliValue);
    // The five cases in declaration order.
    static std::span<const TtsComputeUnitPreset> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // "default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu".
    std::string_view cliValue() const;
    // The one setting for every stage; absent for the per-stage mixes (`defaultPreset`, `aneTailGpu`).
    std::optional<platform::ComputeUnits> uniformUnits() const;

    friend constexpr bool operator==(TtsComputeUnitPreset, TtsComputeUnitPreset) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::TtsComputeUnitPreset> {
    std::size_t operator()(sonqua::TtsComputeUnitPreset preset) const noexcept {
        return std::hash<sonqua::TtsComputeUnitPreset::Case>{}(preset.value());
    }
};
