#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace sonqua {

// Where the PocketTTS models run: `gpu` and `ane` keep the FlowLM key/value cache in explicit arrays,
// `aneState` inside the state of one stateful multifunction model.
class PocketTtsModelPlacement {
public:
    enum class Case { gpu, ane, aneState };
    using enum Case;

    constexpr PocketTtsModelPlacement(Case value) : value_(value) {}

    // "gpu", "ane" and "ane-state" exactly.
    static std::optional<PocketTtsModelPlacement> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(PocketTtsModelPlacement, PocketTtsModelPlacement) = default;

private:
    Case value_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::PocketTtsModelPlacement> {
    std::size_t operator()(sonqua::PocketTtsModelPlacement placement) const noexcept {
        return std::hash<sonqua::PocketTtsModelPlacement::Case>{}(placement.value());
    }
};
