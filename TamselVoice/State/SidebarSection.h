#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsel::app {

// The main window's sidebar sections, in the order the sidebar lists them. Raw values are the case names.
class SidebarSection {
public:
    enum class Case { home, meetings, dictations, vocabulary, about };
    using enum Case;

    constexpr SidebarSection(Case value) : value_(value) {}

    static constexpr std::array<Case, 5> allCases{home, meetings, dictations, vocabulary, about};
    // Exact, case-sensitive: "Meetings" is no section.
    static std::optional<SidebarSection> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(SidebarSection, SidebarSection) = default;

private:
    Case value_;
};

} // namespace tamsel::app

template <> struct std::hash<tamsel::app::SidebarSection> {
    std::size_t operator()(tamsel::app::SidebarSection section) const noexcept {
        return std::hash<std::string_view>{}(section.rawValue());
    }
};
