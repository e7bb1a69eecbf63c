/*
 * Converts cited passages to and from JSON, with the meeting's UUID as text and the start time as
 * an optional last key.
 */
#include "Core/Model/ChatPassage.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const ChatPassage& passage) {
    json = nlohmann::ordered_json{{"number", passage.number},
                                  {"meetingID", passage.meetingID.uuidString()},
                                  {"title", passage.title},
                                  {"at", passage.at}};
    if (passage.startMs) {
        json["startMs"] = *passage.startMs;
    }
}

void from_json(const nlohmann::json& json, ChatPassage& passage) {
    // Built whole before it is assigned, so a field that fails to decode leaves `passage`
    // untouched. The order must follow the struct's members.
    passage =
        ChatPassage{json_fields::requireInteger(json, "number"), json_fields::requireUUID(json, "meetingID"),
                    json_fields::requireString(json, "title"), json_fields::requireString(json, "at"),
                    json_fields::optionalInteger(json, "startMs")};
}

} // namespace tamsel
