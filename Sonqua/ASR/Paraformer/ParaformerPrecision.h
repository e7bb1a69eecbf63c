#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace sonqua {

// The Paraformer weight variant; it chooses the encoder and decoder bundles. The preprocessor and the
// alpha model are the same for both.
class ParaformerPrecision {
public:
    enum class Case { fp16, int8 };
    using enum Case;

    constexpr ParaformerPrecision(Case value) : value_(value) {}

    // "fp16" and "int8" exactly.
    static std::optional<ParaformerPrecision> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view encoderModelName() const;
    std::string_view decoderModelName() const;

    friend constexpr bool operator==(ParaformerPrecision, ParaformerPrecision) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::ParaformerPrecision> {
    std::size_t operator()(sonqua::ParaformerPrecision precision) const noexcept {
        return std::hash<sonqua::ParaformerPrecision::Case>{}(precision.value());
    }
};
