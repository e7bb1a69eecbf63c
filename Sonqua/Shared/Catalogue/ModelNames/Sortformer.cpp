#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "Sonqua/Shared/SortformerConfig.h"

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
constexpr std::array<ModelPrecision, 2> precisions{ModelPrecision::fp16, ModelPrecision::palettized};

struct VariantEntry {
    Variant::Case value;
    std::string_view name;
    SortformerConfig (*preset)();
};

// Ordered as the enumeration.
constexpr std::array variantEntries{
    VariantEntry{Variant::fastV2, "Sortformer_v2", &SortformerConfig::fastV2},
    VariantEntry{Variant::fastV2_1, "Sortformer_v2.1", &SortformerConfig::fastV2_1},
    VariantEntry{Variant::balancedV2, "SortformerNvidiaLow_v2", &SortformerConfig::balancedV2},
    VariantEntry{Variant::balancedV2_1, "SortformerNvidiaLow_v2.1", &SortformerConfig::balancedV2_1},
    VariantEntry{Variant::highContextV2, "SortformerNvidiaHigh_v2", &SortformerConfig::highContextV2},
    VariantEntry{Variant::highContextV2_1, "SortformerNvidiaHigh_v2.1", &SortformerConfig::highContextV2_1},
    VariantEntry{Variant::efficientV2_1, "SortformerEfficient_v2.1", &SortformerConfig::efficientV2_1},
};
constexpr std::array<Variant, 7> variants{
    Variant::fastV2,        Variant::fastV2_1,        Variant::balancedV2,   Variant::balancedV2_1,
    Variant::highContextV2, Variant::highContextV2_1, Variant::efficientV2_1};

} // namespace

std::optional<ModelPrecision> ModelPrecision::fromRawValue(std::string_view rawValue) {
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

std::span<const Variant> Variant::allCases() {
    return variants;
}

std::string_view Variant::name() const {
    return variantEntries[static_cast<std::size_t>(value_)].name;
}

std::string Variant::fileName(ModelPrecision precision) const {
    return fmt::format("{}/{}.mlmodelc", precision.subdirectory(), name());
}

std::string Variant::fileName() const {
    return fileName(ModelPrecision::fp16);
}

SortformerConfig Variant::defaultConfiguration() const {
    return variantEntries[static_cast<std::size_t>(value_)].preset();
}

bool Variant::isCompatible(const SortformerConfig& config) const {
    return defaultConfiguration().isCompatible(config);
}

std::string bundle(Variant variant) {
    return variant.fileName(ModelPrecision::fp16);
}

std::string bundle(Variant variant, ModelPrecision precision) {
    return variant.fileName(precision);
}

std::optional<std::string> bundle(const SortformerConfig& config) {
    if (!config.modelVariant) {
        return std::nullopt;
    }
    return config.modelVariant->fileName(config.precision);
}

std::string offlineBundle(ModelPrecision precision) {
    return fmt::format("{}/{}.mlmodelc", precision.subdirectory(), offlineModelName);
}

std::set<std::string> requiredModels() {
    std::set<std::string> names;
    for (Variant variant : variants) {
        names.insert(variant.fileName(ModelPrecision::fp16));
    }
    return names;
}

} // namespace sonqua::ModelNames::Sortformer
