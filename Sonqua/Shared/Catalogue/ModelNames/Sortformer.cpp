/*
 * The variant's own fileName names the streaming bundles, so the configuration lookup and the
 * required set agree for the same variant and precision; only the offline path is put together
 * here.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"

#include <fmt/format.h>

#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua::ModelNames::Sortformer {

std::string bundle(Variant variant) {
    return variant.fileName(ModelPrecision::fp16);
}

std::string bundle(Variant variant, ModelPrecision precision) {
    return variant.fileName(precision);
}

std::optional<std::string> bundle(const SortformerConfig& config) {
    // A precision alone names no bundle, so fileName is reached only with a variant present.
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
    for (Variant variant : Variant::allCases()) {
        names.insert(variant.fileName(ModelPrecision::fp16));
    }
    return names;
}

} // namespace sonqua::ModelNames::Sortformer
