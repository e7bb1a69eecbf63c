/*
 * Converts three enum-like classes to and from their raw names, with one table for each. Reading a
 * name searches the table and turns the position found into a case, while writing a case indexes
 * the same table. Both directions therefore hold only as long as a table lists its names in the
 * order the cases are declared.
 */
#include <array>
#include <string_view>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/PageTab.h"
#include "TamselVoice/State/SidebarSection.h"

namespace tamsel::app {

namespace {

// Position carries the meaning: "dictations" at index 2 stands for the case with value 2. A name
// inserted or moved here without the same change in the enum shifts the others.
constexpr std::array<std::string_view, 5> sidebarSectionNames{"home", "meetings", "dictations", "vocabulary",
                                                              "about"};
constexpr std::array<std::string_view, 3> pageTabNames{"notes", "enhanced", "transcript"};
constexpr std::array<std::string_view, 2> micOnlyNames{"attachable", "untilNextCall"};

// The case whose name is exactly `rawValue`, by its position in `names` (the declaration order).
template <typename Enum, std::size_t count>
std::optional<Enum> enumFromRawName(const std::array<std::string_view, count>& names,
                                    std::string_view rawValue) {
    for (std::size_t index = 0; index < count; ++index) {
        // The comparison is exact: "enhanced" in the page tabs matches at index 1, while
        // "Enhanced" matches nothing and gives nullopt.
        if (names[index] == rawValue) {
            return Enum(static_cast<typename Enum::Case>(index));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<SidebarSection> SidebarSection::fromRawValue(std::string_view rawValue) {
    return enumFromRawName<SidebarSection>(sidebarSectionNames, rawValue);
}

std::string_view SidebarSection::rawValue() const {
    // The index is not checked, so a new case needs its name in the table as well.
    return sidebarSectionNames[static_cast<std::size_t>(value_)];
}

std::optional<PageTab> PageTab::fromRawValue(std::string_view rawValue) {
    return enumFromRawName<PageTab>(pageTabNames, rawValue);
}

std::string_view PageTab::rawValue() const {
    return pageTabNames[static_cast<std::size_t>(value_)];
}

std::optional<AppState::MicOnly> AppState::MicOnly::fromRawValue(std::string_view rawValue) {
    return enumFromRawName<AppState::MicOnly>(micOnlyNames, rawValue);
}

std::string_view AppState::MicOnly::rawValue() const {
    return micOnlyNames[static_cast<std::size_t>(value_)];
}

} // namespace tamsel::app
