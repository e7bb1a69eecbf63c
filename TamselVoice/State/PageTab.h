#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsel::app {

// The tabs of the meeting page and of the notepad. Raw values are the case names.
class PageTab {
public:
    enum class Case { notes, enhanced, transcript };
    using enum Case;

    constexpr PageTab(Case value) : value_(value) {}

    static std::optional<PageTab> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(PageTab, PageTab) = default;

private:
    Case value_;
};

} // namespace tamsel::app

template <> struct std::hash<tamsel::app::PageTab> {
    std::size_t operator()(tamsel::app::PageTab tab) const noexcept {
        return std::hash<std::string_view>{}(tab.rawValue());
    }
};
