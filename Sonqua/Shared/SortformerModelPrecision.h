#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// The weights of the Sortformer streaming diarizer's bundles; named with the catalogue's bundles, and
// below it and the configuration, which both carry a precision.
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

} // namespace sonqua::ModelNames::Sortformer

template <> struct std::hash<sonqua::ModelNames::Sortformer::ModelPrecision> {
    std::size_t operator()(sonqua::ModelNames::Sortformer::ModelPrecision precision) const noexcept {
        return std::hash<sonqua::ModelNames::Sortformer::ModelPrecision::Case>{}(precision.value());
    }
};
