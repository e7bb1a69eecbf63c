#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// Element type of a multi-array. The raw values are the platform's stable numeric codes
// (a kind flag above the width in bits), which messages print.
class MultiArrayDataType {
public:
    enum class Case : std::int32_t {
        float16 = 0x10000 | 16,
        float32 = 0x10000 | 32,
        float64 = 0x10000 | 64,
        int32 = 0x20000 | 32,
    };
    using enum Case;

    constexpr MultiArrayDataType(Case value) : value_(value) {}

    static std::optional<MultiArrayDataType> fromRawValue(std::int32_t rawValue);
    // "float16", "float32", "float64", "int32": the names the bundle descriptions use.
    static std::optional<MultiArrayDataType> fromName(std::string_view name);
    static std::span<const MultiArrayDataType> allCases();

    constexpr Case value() const { return value_; }
    constexpr std::int32_t rawValue() const { return static_cast<std::int32_t>(value_); }
    std::string_view name() const;
    // Bytes per element: 2, 4, 8 and 4.
    std::size_t elementSize() const;

    friend constexpr bool operator==(MultiArrayDataType, MultiArrayDataType) = default;

private:
    Case value_;
};

} // namespace platform

template <> struct std::hash<platform::MultiArrayDataType> {
    std::size_t operator()(platform::MultiArrayDataType type) const noexcept {
        return std::hash<std::int32_t>{}(type.rawValue());
    }
};
