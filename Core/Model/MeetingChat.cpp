/*
 * Builds new chat records and turns stored ones into JSON and back. Kinds and states travel as
 * text: the two name tables serve both directions, so whatever is written can be looked up again.
 * The JSON library finds the small converters for kind and state by argument type, which is why
 * the record writer can hand over those fields directly. Reading goes through the field helpers
 * and replaces the target only once the whole record has been decoded.
 */
#include "Core/Model/MeetingChat.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// These spellings are the JSON form of a kind, so changing one makes records already written under
// it unreadable. A new case needs a row here and a larger array size.
constexpr std::array<std::pair<MeetingChat::Kind::Case, std::string_view>, 2> chatKindNames{{
    {MeetingChat::Kind::question, "question"},
    {MeetingChat::Kind::catchUp, "catchUp"},
}};

constexpr std::array<std::pair<MeetingChat::State::Case, std::string_view>, 3> chatStateNames{{
    {MeetingChat::State::pending, "pending"},
    {MeetingChat::State::answered, "answered"},
    {MeetingChat::State::failed, "failed"},
}};

} // namespace

std::optional<MeetingChat::Kind> MeetingChat::Kind::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Kind>(chatKindNames, rawValue);
}

std::string_view MeetingChat::Kind::rawValue() const {
    return platform::raw_values::nameOf(chatKindNames, value_);
}

std::optional<MeetingChat::State> MeetingChat::State::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<State>(chatStateNames, rawValue);
}

std::string_view MeetingChat::State::rawValue() const {
    return platform::raw_values::nameOf(chatStateNames, value_);
}

MeetingChat MeetingChat::make(const platform::UUID& meetingID, Kind kind, std::string question,
                              std::optional<std::int64_t> sinceMs, std::int64_t throughMs) {
    // The braces fill the fields by position, in the order the struct declares them. The id and
    // the meeting id share a type, so swapping them would still compile.
    return MeetingChat{platform::UUID::random(),
                       meetingID,
                       platform::Date::now(),
                       kind,
                       std::move(question),
                       sinceMs,
                       throughMs,
                       State::pending,
                       std::nullopt,
                       {}};
}

void to_json(nlohmann::ordered_json& json, MeetingChat::Kind kind) {
    json = kind.rawValue();
}

void from_json(const nlohmann::json& json, MeetingChat::Kind& kind) {
    // Here the JSON is the bare value, such as "catchUp", not an object holding a "kind" key.
    kind = json_fields::rawValue<MeetingChat::Kind>(json, "kind");
}

void to_json(nlohmann::ordered_json& json, MeetingChat::State state) {
    json = state.rawValue();
}

void from_json(const nlohmann::json& json, MeetingChat::State& state) {
    state = json_fields::rawValue<MeetingChat::State>(json, "state");
}

void to_json(nlohmann::ordered_json& json, const MeetingChat& chat) {
    // The ordered JSON type keeps keys in insertion order, so the sequence of statements below
    // fixes the order of the output.
    json = nlohmann::ordered_json{{"id", chat.id.uuidString()},
                                  {"meetingID", chat.meetingID.uuidString()},
                                  {"createdAt", chat.createdAt.storeText()},
                                  {"kind", chat.kind},
                                  {"question", chat.question}};
    // Testing the optional, not the number, keeps a position of 0: it is written as 0, while an
    // absent one leaves no key.
    if (chat.sinceMs) {
        json["sinceMs"] = *chat.sinceMs;
    }
    json["throughMs"] = chat.throughMs;
    json["state"] = chat.state;
    if (chat.answer) {
        json["answer"] = *chat.answer;
    }
    json["passages"] = chat.passages;
}

void from_json(const nlohmann::json& json, MeetingChat& chat) {
    auto createdAt = platform::Date::fromStoreText(json_fields::requireString(json, "createdAt"));
    // The time is parsed before the other fields, so a bad time is reported ahead of a missing id.
    if (!createdAt) {
        throw DecodingError("expected a time for \"createdAt\"");
    }
    // Braced arguments are evaluated left to right, and the assignment comes last: a field that
    // throws leaves the caller's chat as it was.
    chat = MeetingChat{json_fields::requireUUID(json, "id"),
                       json_fields::requireUUID(json, "meetingID"),
                       *createdAt,
                       json_fields::requireRawValue<MeetingChat::Kind>(json, "kind"),
                       json_fields::requireString(json, "question"),
                       json_fields::optionalInteger(json, "sinceMs"),
                       json_fields::requireInteger(json, "throughMs"),
                       json_fields::requireRawValue<MeetingChat::State>(json, "state"),
                       json_fields::optionalString(json, "answer"),
                       json_fields::require(json, "passages").get<std::vector<ChatPassage>>()};
}

} // namespace tamsel
