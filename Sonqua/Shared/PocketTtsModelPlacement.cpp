/*
 * Converts placements to and from their strings through one table, so both directions share the
 * same spellings.
 */
#include "Sonqua/Shared/PocketTtsModelPlacement.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// Indexed by case.
constexpr std::array<std::pair<PocketTtsModelPlacement::Case, std::string_view>, 3> placementRawValues{{
    {PocketTtsModelPlacement::Case::gpu, "gpu"},
    {PocketTtsModelPlacement::Case::ane, "ane"},
    {PocketTtsModelPlacement::Case::aneState, "ane-state"},
}};

} // namespace

std::optional<PocketTtsModelPlacement> PocketTtsModelPlacement::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<PocketTtsModelPlacement>(placementRawValues, rawValue);
}

std::string_view PocketTtsModelPlacement::rawValue() const {
    // The enumerator's number is the row index, unchecked: aneState is 2 and gives "ane-state". A
    // new case needs its row at the matching position.
    return placementRawValues[static_cast<std::size_t>(value_)].second;
}

} // namespace sonqua
