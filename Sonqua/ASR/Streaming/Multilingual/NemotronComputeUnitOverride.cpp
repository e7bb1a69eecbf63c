/*
 * Chooses between the given model configuration and a fresh one, depending on an environment
 * variable. The value is upper-cased and looked up in a fixed table; an unset or unknown value
 * leads back to the given configuration, so a typing error changes nothing but the log.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronComputeUnitOverride.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Text/CaseMapping.h"

namespace sonqua {

namespace {

// Matches the whole name exactly, so the caller has to upper-case it first; "CPU" and "CPU_ONLY"
// mean the same units.
std::optional<platform::ComputeUnits> unitsNamed(std::string_view name) {
    using platform::ComputeUnits;
    static constexpr std::array<std::pair<std::string_view, ComputeUnits::Case>, 5> names{{
        {"CPU", ComputeUnits::cpuOnly},
        {"CPU_ONLY", ComputeUnits::cpuOnly},
        {"CPU_AND_GPU", ComputeUnits::cpuAndGPU},
        {"ALL", ComputeUnits::all},
        {"CPU_AND_NE", ComputeUnits::cpuAndNeuralEngine},
    }};
    for (const auto& [text, units] : names) {
        if (text == name) {
            return ComputeUnits(units);
        }
    }
    return std::nullopt;
}

} // namespace

platform::ModelConfiguration NemotronComputeUnitOverride::apply(const std::string& variable,
                                                                const platform::ModelConfiguration& base,
                                                                const AppLogger& logger) {
    const auto value = platform::Environment::get(variable);
    if (!value) {
        return base;
    }
    // A value of "all" becomes "ALL" and is found, and the log lines show this upper-cased form
    // rather than the text as set.
    const std::string upper = platform::uppercased(*value);
    const auto units = unitsNamed(upper);
    if (!units) {
        logger.warning("Unknown value for " + variable + ": " + upper + "; ignoring");
        return base;
    }
    // Starts from defaults instead of copying `base`, so other settings made there do not apply to
    // this stage.
    platform::ModelConfiguration configuration;
    configuration.computeUnits = *units;
    logger.info(fmt::format("{}={} \u2192 MLComputeUnits.{}", variable, upper, units->rawValue()));
    return configuration;
}

} // namespace sonqua
