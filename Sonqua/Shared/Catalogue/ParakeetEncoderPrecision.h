#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// The weight variant of the encoder of a TDT v3 repository; it chooses which encoder bundle is
// required and loaded, the other bundles of the set stay the same.
class ParakeetEncoderPrecision {
public:
    enum class Case { int8, int8V2, int4 };
    using enum Case;

    constexpr ParakeetEncoderPrecision(Case value) : value_(value) {}

    // "int8", "int8-v2" and "int4" exactly; "int8_v2" or "INT4" are nothing.
    static std::optional<ParakeetEncoderPrecision> fromRawValue(std::string_view rawValue);
    static std::span<const ParakeetEncoderPrecision> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view encoderFileName() const;

    friend constexpr bool operator==(ParakeetEncoderPrecision, ParakeetEncoderPrecision) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::ParakeetEncoderPrecision> {
    std::size_t operator()(sonqua::ParakeetEncoderPrecision precision) const noexcept {
        return std::hash<sonqua::ParakeetEncoderPrecision::Case>{}(precision.value());
    }
};
