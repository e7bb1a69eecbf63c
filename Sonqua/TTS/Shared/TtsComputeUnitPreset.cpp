/*
 * Translates a compute preset between its enum case, its raw name and its command-line spelling.
 * One constant table holds both canonical spellings: parsing searches it by text, while the
 * accessors index it by the numeric value of the case. A second table lists extra command-line
 * spellings and is consulted after the first finds nothing. Nothing here changes at run time.
 */
#include "Sonqua/TTS/Shared/TtsComputeUnitPreset.h"

#include <array>
#include <string>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// One row per case. The accessors do no bounds check, so a new case needs its row at the same
// position as in the enum.
struct PresetEntry {
    TtsComputeUnitPreset::Case value;
    std::string_view rawValue;
    std::string_view cliValue;
};

// Indexed by case.
constexpr std::array<PresetEntry, 5> presetTable{{
    {TtsComputeUnitPreset::defaultPreset, "default", "default"},
    {TtsComputeUnitPreset::allAne, "allAne", "all-ane"},
    {TtsComputeUnitPreset::cpuAndGpu, "cpuAndGpu", "cpu-and-gpu"},
    {TtsComputeUnitPreset::cpuOnly, "cpuOnly", "cpu-only"},
    {TtsComputeUnitPreset::aneTailGpu, "aneTailGpu", "ane-tail-gpu"},
}};

// The spellings a command line may use besides the canonical ones.
constexpr std::array<std::pair<TtsComputeUnitPreset::Case, std::string_view>, 8> cliAliases{{
    {TtsComputeUnitPreset::allAne, "ane"},
    {TtsComputeUnitPreset::allAne, "neural-engine"},
    {TtsComputeUnitPreset::cpuAndGpu, "cpuandgpu"},
    {TtsComputeUnitPreset::cpuAndGpu, "gpu"},
    {TtsComputeUnitPreset::cpuOnly, "cpu"},
    {TtsComputeUnitPreset::cpuOnly, "cpuonly"},
    {TtsComputeUnitPreset::aneTailGpu, "anetailgpu"},
    {TtsComputeUnitPreset::aneTailGpu, "m5"},
}};

// Written out separately from the table, so a new case must be added here as well.
constexpr std::array<TtsComputeUnitPreset, 5> allPresets{
    TtsComputeUnitPreset::defaultPreset, TtsComputeUnitPreset::allAne,     TtsComputeUnitPreset::cpuAndGpu,
    TtsComputeUnitPreset::cpuOnly,       TtsComputeUnitPreset::aneTailGpu,
};

} // namespace

std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<TtsComputeUnitPreset>(presetTable, rawValue);
}

// "GPU" becomes "gpu", matches no canonical form and is then found among the aliases as cpuAndGpu.
// Blanks are not stripped, so " gpu" gives nullopt.
std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromCliValue(std::string_view cliValue) {
    // The forms are ASCII, so ASCII lower-casing is the whole of it: no other letter can match.
    const std::string lowered = platform::lowercasedASCII(cliValue);
    for (const PresetEntry& entry : presetTable) {
        if (entry.cliValue == lowered) {
            return entry.value;
        }
    }
    return platform::raw_values::lookUp<TtsComputeUnitPreset>(cliAliases, lowered);
}

std::span<const TtsComputeUnitPreset> TtsComputeUnitPreset::allCases() {
    return allPresets;
}

std::string_view TtsComputeUnitPreset::rawValue() const {
    return presetTable[static_cast<std::size_t>(value_)].rawValue;
}

std::string_view TtsComputeUnitPreset::cliValue() const {
    return presetTable[static_cast<std::size_t>(value_)].cliValue;
}

std::optional<platform::ComputeUnits> TtsComputeUnitPreset::uniformUnits() const {
    switch (value_) {
    case Case::allAne:
        return platform::ComputeUnits::cpuAndNeuralEngine;
    case Case::cpuAndGpu:
        return platform::ComputeUnits::cpuAndGPU;
    case Case::cpuOnly:
        return platform::ComputeUnits::cpuOnly;
    // Named instead of covered by a default label, so the compiler can warn when a new case is not
    // handled.
    case Case::defaultPreset:
    case Case::aneTailGpu:
        break;
    }
    return std::nullopt;
}

} // namespace sonqua
