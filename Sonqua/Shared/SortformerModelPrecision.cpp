/*
 * Maps each precision to its raw string and bundle folder through one constant table. fromRawValue
 * searches the table by string, while rawValue and subdirectory index it by enum value, so rows in
 * another order would give the wrong strings.
 */
#include "Sonqua/Shared/SortformerModelPrecision.h"

#include <algorithm>
#include <array>

namespace sonqua::ModelNames::Sortformer {

namespace {

struct PrecisionEntry {
    ModelPrecision::Case value;
    std::string_view rawValue;
    std::string_view subdirectory;
};

// Ordered as the enumeration.
constexpr std::array precisionEntries{
    PrecisionEntry{ModelPrecision::fp16, "fp16", "v3/fp16"},
    PrecisionEntry{ModelPrecision::palettized, "palettized", "v3/palettized"},
};
// allCases returns a span over this array, which therefore needs static storage.
constexpr std::array<ModelPrecision, 2> precisions{ModelPrecision::fp16, ModelPrecision::palettized};

} // namespace

std::optional<ModelPrecision> ModelPrecision::fromRawValue(std::string_view rawValue) {
    // The comparison is exact, so "FP16" gives nullopt.
    const auto found = std::ranges::find(precisionEntries, rawValue, &PrecisionEntry::rawValue);
    if (found == precisionEntries.end()) {
        return std::nullopt;
    }
    return ModelPrecision(found->value);
}

std::span<const ModelPrecision> ModelPrecision::allCases() {
    return precisions;
}

std::string_view ModelPrecision::rawValue() const {
    return precisionEntries[static_cast<std::size_t>(value_)].rawValue;
}

std::string_view ModelPrecision::subdirectory() const {
    return precisionEntries[static_cast<std::size_t>(value_)].subdirectory;
}

} // namespace sonqua::ModelNames::Sortformer
