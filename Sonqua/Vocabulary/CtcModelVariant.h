#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The two CTC keyword models vocabulary boosting can run on: a small hybrid one and a large pure
// CTC one. Each lives in a model repository of its own.
class CtcModelVariant {
public:
    enum class Case { ctc110m, ctc06b };
    using enum Case;

    constexpr CtcModelVariant(Case value) : value_(value) {}

    // "ctc110m" and "ctc06b" exactly.
    static std::optional<CtcModelVariant> fromRawValue(std::string_view rawValue);
    // ctc110m, then ctc06b.
    static std::span<const CtcModelVariant> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // "Parakeet CTC 110M (hybrid)", "Parakeet CTC 0.6B (pure)".
    std::string_view displayName() const;
    Repo repo() const;

    friend constexpr bool operator==(CtcModelVariant, CtcModelVariant) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::CtcModelVariant> {
    std::size_t operator()(sonqua::CtcModelVariant variant) const noexcept {
        return std::hash<sonqua::CtcModelVariant::Case>{}(variant.value());
    }
};
