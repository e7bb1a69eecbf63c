#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// The weight variant of the Parakeet unified encoders: the 8-bit or the 16-bit bundle.
class UnifiedEncoderPrecision {
public:
    enum class Case { int8, fp16 };

    static const UnifiedEncoderPrecision int8;
    static const UnifiedEncoderPrecision fp16;

    constexpr UnifiedEncoderPrecision(Case value) : value_(value) {}

    // "int8" or "fp16"; anything else is none.
    static std::optional<UnifiedEncoderPrecision> fromRawValue(std::string_view rawValue);
    // int8, fp16.
    static std::span<const UnifiedEncoderPrecision> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(UnifiedEncoderPrecision, UnifiedEncoderPrecision) = default;

private:
    Case value_;
};

inline constexpr UnifiedEncoderPrecision UnifiedEncoderPrecision::int8{UnifiedEncoderPrecision::Case::int8};
inline constexpr UnifiedEncoderPrecision UnifiedEncoderPrecision::fp16{UnifiedEncoderPrecision::Case::fp16};

} // namespace sonqua
