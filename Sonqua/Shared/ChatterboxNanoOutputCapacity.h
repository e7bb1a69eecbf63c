#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace sonqua {

// The Chatterbox Nano output length: which flow and vocoder bundles a bundle holds, their fixed token
// and mel-frame inputs, and so how many speech tokens one synthesis may make.
class ChatterboxNanoOutputCapacity {
public:
    enum class Case { standard, extended };
    using enum Case;

    constexpr ChatterboxNanoOutputCapacity(Case value) : value_(value) {}

    // "standard" and "extended" exactly.
    static std::optional<ChatterboxNanoOutputCapacity> fromRawValue(std::string_view rawValue);
    // In declaration order.
    static std::span<const ChatterboxNanoOutputCapacity> allCases();

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;
    // 500 and 1000 tokens; the mel frames are twice as many, two a token.
    int flowTokenBucket() const;
    int melFrameBucket() const;
    // The speech tokens a voice of `promptTokens` leaves room for beside the three silence tokens; 0
    // when none.
    int generationBudget(int promptTokens) const;

    friend constexpr bool operator==(ChatterboxNanoOutputCapacity, ChatterboxNanoOutputCapacity) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::ChatterboxNanoOutputCapacity> {
    std::size_t operator()(sonqua::ChatterboxNanoOutputCapacity capacity) const noexcept {
        return std::hash<sonqua::ChatterboxNanoOutputCapacity::Case>{}(capacity.value());
    }
};
