#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace sonqua {

// The Canary 1B v2 weight variant; it chooses the encoder and decoder bundles.
class CanaryPrecision {
public:
    enum class Case { int4, fp16, int8 };
    using enum Case;

    constexpr CanaryPrecision(Case value) : value_(value) {}

    // "int4", "fp16" and "int8" exactly.
    static std::optional<CanaryPrecision> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(CanaryPrecision, CanaryPrecision) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::CanaryPrecision> {
    std::size_t operator()(sonqua::CanaryPrecision precision) const noexcept {
        return std::hash<sonqua::CanaryPrecision::Case>{}(precision.value());
    }
};
