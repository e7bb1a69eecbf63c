/*
 * Maps cleanup outcomes to fixed names and back, and uses those names as the JSON form. Both
 * directions search one table, so they cannot drift apart.
 */
#include "Core/Model/CleanupOutcome.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// Written into JSON as they stand: a new case needs a row here, and a renamed one no longer reads
// older data.
constexpr std::array<std::pair<CleanupOutcome::Case, std::string_view>, 4> names{{
    {CleanupOutcome::notAttempted, "not_attempted"},
    {CleanupOutcome::used, "used"},
    {CleanupOutcome::missed, "missed"},
    {CleanupOutcome::failed, "failed"},
}};

} // namespace

std::optional<CleanupOutcome> CleanupOutcome::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<CleanupOutcome>(names, rawValue);
}

std::string_view CleanupOutcome::rawValue() const {
    return platform::raw_values::nameOf(names, value_);
}

void to_json(nlohmann::ordered_json& json, CleanupOutcome outcome) {
    json = outcome.rawValue();
}

// Only the bare value arrives here, so the key named in an error is fixed as "cleanup".
void from_json(const nlohmann::json& json, CleanupOutcome& outcome) {
    outcome = json_fields::rawValue<CleanupOutcome>(json, "cleanup");
}

} // namespace tamsel
