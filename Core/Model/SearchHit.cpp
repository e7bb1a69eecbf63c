/*
 * Maps the kind of a search hit to its text name and back through one shared table.
 */
#include "Core/Model/SearchHit.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// Both directions read this table, so a new kind needs its row here.
constexpr std::array<std::pair<SearchHit::Kind::Case, std::string_view>, 2> hitKindNames{{
    {SearchHit::Kind::meeting, "meeting"},
    {SearchHit::Kind::dictation, "dictation"},
}};

} // namespace

std::optional<SearchHit::Kind> SearchHit::Kind::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Kind>(hitKindNames, rawValue);
}

std::string_view SearchHit::Kind::rawValue() const {
    return platform::raw_values::nameOf(hitKindNames, value_);
}

} // namespace tamsel
