#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Sonqua/Shared/SortformerModelPrecision.h"

namespace sonqua {
struct SortformerConfig;
}

// A variant of the Sortformer streaming diarizer: the bundle it names and the configuration preset it
// runs with, below the catalogue and the configuration, which both name one.
namespace sonqua::ModelNames::Sortformer {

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
    // The configuration preset of the same name (defined beside the presets).
    SortformerConfig defaultConfiguration() const;
    // Whether `config` has the preset's chunk size in mel frames, FIFO length and speaker-cache length;
    // nothing else is compared.
    bool isCompatible(const SortformerConfig& config) const;

    friend constexpr bool operator==(Variant, Variant) = default;

private:
    Case value_;
};

} // namespace sonqua::ModelNames::Sortformer

template <> struct std::hash<sonqua::ModelNames::Sortformer::Variant> {
    std::size_t operator()(sonqua::ModelNames::Sortformer::Variant variant) const noexcept {
        return std::hash<sonqua::ModelNames::Sortformer::Variant::Case>{}(variant.value());
    }
};
