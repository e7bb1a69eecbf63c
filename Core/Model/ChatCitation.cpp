/*
 * Converts chat citations to and from JSON and builds the text shown for them. One name table
 * serves both directions of the source conversion, so a written source reads back as the same
 * case. Reading is strict and reports a bad field as a decoding error; only the start time may be
 * missing.
 */
#include "Core/Model/ChatCitation.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"
#include "Core/Model/TimeLabel.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// These names go into the JSON, so changing one makes citations already written with it
// unreadable.
constexpr std::array<std::pair<ChatCitation::Source::Case, std::string_view>, 4> sourceNames{{
    {ChatCitation::Source::transcript, "transcript"},
    {ChatCitation::Source::notes, "notes"},
    {ChatCitation::Source::enhanced, "enhanced"},
    {ChatCitation::Source::passage, "passage"},
}};

} // namespace

std::optional<ChatCitation::Source> ChatCitation::Source::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Source>(sourceNames, rawValue);
}

std::string_view ChatCitation::Source::rawValue() const {
    return platform::raw_values::nameOf(sourceNames, value_);
}

std::string ChatCitation::label() const {
    switch (source.value()) {
    case Source::transcript:
        return marker;
    case Source::notes:
        return "Your notes";
    case Source::enhanced:
        return "Enhanced notes";
    case Source::passage:
        // A passage leaves the switch for the title text below. There is no default, so a case
        // added to Source without a branch here would get that text too.
        break;
    }
    // With the title "Budget" and a start whose time label is "12:34" this gives "Budget · 12:34";
    // a passage without a start shows "Budget" alone.
    if (startMs) {
        return title + " \u00B7 " + timeLabel(*startMs);
    }
    return title;
}

void to_json(nlohmann::ordered_json& json, ChatCitation::Source source) {
    json = source.rawValue();
}

void from_json(const nlohmann::json& json, ChatCitation::Source& source) {
    source = json_fields::rawValue<ChatCitation::Source>(json, "source");
}

void to_json(nlohmann::ordered_json& json, const ChatCitation& citation) {
    json = nlohmann::ordered_json{{"marker", citation.marker},
                                  {"source", citation.source},
                                  {"meetingID", citation.meetingID.uuidString()},
                                  {"title", citation.title}};
    if (citation.startMs) {
        json["startMs"] = *citation.startMs;
    }
}

void from_json(const nlohmann::json& json, ChatCitation& citation) {
    // The values stand in the order of the struct's members and are read in that order, so the
    // first bad field is the one reported. The assignment comes after all reads, so a failure
    // leaves `citation` as it was.
    citation =
        ChatCitation{json_fields::requireString(json, "marker"),
                     json_fields::requireRawValue<ChatCitation::Source>(json, "source"),
                     json_fields::requireUUID(json, "meetingID"), json_fields::requireString(json, "title"),
                     json_fields::optionalInteger(json, "startMs")};
}

} // namespace tamsel
