/*
 * Converts page tabs to and from their raw names through one shared table, so a case added to the
 * enum needs a row here for both directions to know it.
 */
#include "TamselVoice/State/PageTab.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace tamsel::app {
namespace {

constexpr std::array<std::pair<PageTab::Case, std::string_view>, 3> tabNames{{
    {PageTab::notes, "notes"},
    {PageTab::enhanced, "enhanced"},
    {PageTab::transcript, "transcript"},
}};

} // namespace

std::optional<PageTab> PageTab::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<PageTab>(tabNames, rawValue);
}

std::string_view PageTab::rawValue() const {
    return platform::raw_values::nameOf(tabNames, value_);
}

} // namespace tamsel::app
