/*
 * A small value type that carries the choice of SenseVoice encoder and can be compared, hashed and
 * parsed from text.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "Platform/ML/ComputeUnits.h"

namespace sonqua {

// The SenseVoice encoder variant; the preprocessor is the same for all.
class SenseVoiceEncoderPrecision {
public:
    // The order matters: the values 0, 1 and 2 index the tables behind the accessors.
    enum class Case { fp16, int8, fp32 };
    using enum Case;

    // Not explicit, so a bare case can be passed where a precision is expected.
    constexpr SenseVoiceEncoderPrecision(Case value) : value_(value) {}

    // "fp16", "int8" and "fp32" exactly.
    static std::optional<SenseVoiceEncoderPrecision> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view encoderModelName() const;
    platform::ComputeUnits encoderComputeUnits() const;

    friend constexpr bool operator==(SenseVoiceEncoderPrecision, SenseVoiceEncoderPrecision) = default;

private:
    Case value_;
};

} // namespace sonqua

// Hashes the case alone, which is also all that equality compares.
template <> struct std::hash<sonqua::SenseVoiceEncoderPrecision> {
    std::size_t operator()(sonqua::SenseVoiceEncoderPrecision precision) const noexcept {
        return std::hash<sonqua::SenseVoiceEncoderPrecision::Case>{}(precision.value());
    }
};
