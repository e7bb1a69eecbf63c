/*
 * Converts transcript segments and their channels to and from JSON. The segment writer relies on
 * the channel converter for its text form, and the reader looks that text up again, so the two
 * channel functions must agree on their spellings.
 */
#include "Core/Model/Segment.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

std::optional<Segment::Channel> Segment::Channel::fromRawValue(std::string_view rawValue) {
    if (rawValue == "you") {
        return Channel(you);
    }
    if (rawValue == "others") {
        return Channel(others);
    }
    return std::nullopt;
}

std::string_view Segment::Channel::rawValue() const {
    // Everything other than "you" is named "others", so a third channel would need its own branch
    // here and in the lookup above.
    return value_ == you ? "you" : "others";
}

void to_json(nlohmann::ordered_json& json, Segment::Channel channel) {
    json = channel.rawValue();
}

void from_json(const nlohmann::json& json, Segment::Channel& channel) {
    channel = json_fields::rawValue<Segment::Channel>(json, "channel");
}

void to_json(nlohmann::ordered_json& json, const Segment& segment) {
    json =
        nlohmann::ordered_json{{"id", segment.id.uuidString()}, {"meetingID", segment.meetingID.uuidString()},
                               {"channel", segment.channel},    {"startMs", segment.startMs},
                               {"endMs", segment.endMs},        {"text", segment.text},
                               {"words", segment.words}};
}

void from_json(const nlohmann::json& json, Segment& segment) {
    // Values follow the declared field order. The segment is assigned only after every field has
    // been read, so a failure leaves it untouched.
    segment = Segment{json_fields::requireUUID(json, "id"),
                      json_fields::requireUUID(json, "meetingID"),
                      json_fields::requireRawValue<Segment::Channel>(json, "channel"),
                      json_fields::requireInteger(json, "startMs"),
                      json_fields::requireInteger(json, "endMs"),
                      json_fields::requireString(json, "text"),
                      json_fields::require(json, "words").get<std::vector<Word>>()};
}

} // namespace tamsel
