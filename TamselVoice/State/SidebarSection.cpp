/*
 * Ties each sidebar section to its raw name through one table, read in both directions.
 */
#include "TamselVoice/State/SidebarSection.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace tamsel::app {
namespace {

// A new case needs a row here and a larger size. With too few rows the array still compiles,
// filling the rest with home and an empty name.
constexpr std::array<std::pair<SidebarSection::Case, std::string_view>, 5> sectionNames{{
    {SidebarSection::home, "home"},
    {SidebarSection::meetings, "meetings"},
    {SidebarSection::dictations, "dictations"},
    {SidebarSection::vocabulary, "vocabulary"},
    {SidebarSection::about, "about"},
}};

} // namespace

std::optional<SidebarSection> SidebarSection::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<SidebarSection>(sectionNames, rawValue);
}

std::string_view SidebarSection::rawValue() const {
    return platform::raw_values::nameOf(sectionNames, value_);
}

} // namespace tamsel::app
