/*
 * Turns a variant into its bundle's base name and relative path. name indexes a constant table by
 * enum value, and fileName puts the folder supplied by ModelPrecision in front, so the path
 * depends on both enumerations.
 */
#include "Sonqua/Shared/SortformerVariant.h"

#include <array>

#include <fmt/format.h>

namespace sonqua::ModelNames::Sortformer {

namespace {

struct VariantEntry {
    Variant::Case value;
    std::string_view name;
};

// Ordered as the enumeration.
constexpr std::array variantEntries{
    VariantEntry{Variant::fastV2, "Sortformer_v2"},
    VariantEntry{Variant::fastV2_1, "Sortformer_v2.1"},
    VariantEntry{Variant::balancedV2, "SortformerNvidiaLow_v2"},
    VariantEntry{Variant::balancedV2_1, "SortformerNvidiaLow_v2.1"},
    VariantEntry{Variant::highContextV2, "SortformerNvidiaHigh_v2"},
    VariantEntry{Variant::highContextV2_1, "SortformerNvidiaHigh_v2.1"},
    VariantEntry{Variant::efficientV2_1, "SortformerEfficient_v2.1"},
};
// Sets the order in which allCases presents the variants; a new case must be added here as well as
// to the table.
constexpr std::array<Variant, 7> variants{
    Variant::fastV2,        Variant::fastV2_1,        Variant::balancedV2,   Variant::balancedV2_1,
    Variant::highContextV2, Variant::highContextV2_1, Variant::efficientV2_1};

} // namespace

std::span<const Variant> Variant::allCases() {
    return variants;
}

std::string_view Variant::name() const {
    return variantEntries[static_cast<std::size_t>(value_)].name;
}

std::string Variant::fileName(ModelPrecision precision) const {
    // balancedV2 with palettized gives "v3/palettized/SortformerNvidiaLow_v2.mlmodelc".
    return fmt::format("{}/{}.mlmodelc", precision.subdirectory(), name());
}

std::string Variant::fileName() const {
    return fileName(ModelPrecision::fp16);
}

} // namespace sonqua::ModelNames::Sortformer
