#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Sonqua/Shared/SortformerModelPrecision.h"
#include "Sonqua/Shared/SortformerVariant.h"

namespace sonqua {
struct SortformerConfig;
}

// The Sortformer streaming diarizer's bundles (repository `sortformer`).
namespace sonqua::ModelNames::Sortformer {

inline constexpr std::string_view modelsSubdirectory = "v3/fp16";
inline constexpr Variant defaultVariant = Variant::fastV2_1;
inline constexpr std::string_view defaultBundle = "v3/fp16/Sortformer_v2.1.mlmodelc";
inline constexpr std::string_view offlineModelName = "SortformerOffline_v2.1";

// The variant's `fp16` file name.
std::string bundle(Variant variant);
std::string bundle(Variant variant, ModelPrecision precision);
// Absent when the configuration names no model variant.
std::optional<std::string> bundle(const SortformerConfig& config);
std::string offlineBundle(ModelPrecision precision);
// The `fp16` file name of every variant.
std::set<std::string> requiredModels();

} // namespace sonqua::ModelNames::Sortformer
