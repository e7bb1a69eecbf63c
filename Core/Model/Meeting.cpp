/*
 * Gives a meeting's state its text form and its JSON form, both from one table of names. The rest
 * of the meeting has no JSON conversion here.
 */
#include "Core/Model/Meeting.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// Reading and writing share these names, so an entry can't change without losing states already
// written under the old one.
constexpr std::array<std::pair<Meeting::State::Case, std::string_view>, 4> meetingStateNames{{
    {Meeting::State::recording, "recording"},
    {Meeting::State::processing, "processing"},
    {Meeting::State::ready, "ready"},
    {Meeting::State::failed, "failed"},
}};

} // namespace

std::optional<Meeting::State> Meeting::State::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<State>(meetingStateNames, rawValue);
}

std::string_view Meeting::State::rawValue() const {
    return platform::raw_values::nameOf(meetingStateNames, value_);
}

void to_json(nlohmann::ordered_json& json, Meeting::State state) {
    json = state.rawValue();
}

void from_json(const nlohmann::json& json, Meeting::State& state) {
    // Text outside the table throws before the assignment, so `state` keeps its earlier value.
    state = json_fields::rawValue<Meeting::State>(json, "state");
}

} // namespace tamsel
