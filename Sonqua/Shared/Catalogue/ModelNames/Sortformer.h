#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace sonqua {
struct SortformerConfig;
}

// The Sortformer streaming diarizer's bundles (repository `sortformer`).
namespace sonqua::ModelNames::Sortformer {

class ModelPrecision {
public:
    enum class Case { fp16, palettized };
    using enum Case;

    constexpr ModelPrecision(Case value) : value_(value) {}

    // "fp16" and "palettized" exactly.
    static std::optional<ModelPrecision> fromRawValue(std::string_view rawValue);
    static std::span<const ModelPrecision> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // The folder of the repository that holds the bundles of this precision: "v3/fp16".
    std::string_view subdirectory() const;

    friend constexpr bool operator==(ModelPrecision, ModelPrecision) = default;

private:
    Case value_;
};

class Variant {
public:
    enum class Case {
        fastV2,
        fastV2_1,
        balancedV2,
        balancedV2_1,
        highContextV2,
        highContextV2_1,
        efficientV2_1
    };
    using enum Case;

    constexpr Variant(Case value) : value_(value) {}

    static std::span<const Variant> allCases();

    constexpr Case value() const { return value_; }
    // The bundle's base name: "Sortformer_v2.1".
    std::string_view name() const;
    // "v3/fp16/Sortformer_v2.1.mlmodelc" for `fastV2_1` and `fp16`.
    std::string fileName(ModelPrecision precision) const;
    // The `fp16` file name.
    std::string fileName() const;
    // The configuration preset of the same name.
    SortformerConfig defaultConfiguration() const;
    // Whether `config` has the preset's chunk size in mel frames, FIFO length and speaker-cache length;
    // nothing else is compared.
    bool isCompatible(const SortformerConfig& config) const;

    friend constexpr bool operator==(Variant, Variant) = default;

private:
    Case value_;
};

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

template <> struct std::hash<sonqua::ModelNames::Sortformer::ModelPrecision> {
    std::size_t operator()(sonqua::ModelNames::Sortformer::ModelPrecision precision) const noexcept {
        return std::hash<sonqua::ModelNames::Sortformer::ModelPrecision::Case>{}(precision.value());
    }
};

template <> struct std::hash<sonqua::ModelNames::Sortformer::Variant> {
    std::size_t operator()(sonqua::ModelNames::Sortformer::Variant variant) const noexcept {
        return std::hash<sonqua::ModelNames::Sortformer::Variant::Case>{}(variant.value());
    }
};
