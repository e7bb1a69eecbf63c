/*
 * Converts the cloud client's request bodies to ordered JSON and its parsed replies back to
 * structs. nlohmann picks these overloads by argument type, so assigning a list of segments runs
 * the SegmentWire conversion on each one. The reply side leans on the json_fields helpers to
 * enforce the form of each key.
 */
#include "Core/Cloud/Client/Internal/CloudWireBodies.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const CleanRequestBody& body) {
    // nlohmann reads a list of two-item lists that each start with a string as an object, so this
    // single pair gives {"text": ...} and no array.
    json = nlohmann::ordered_json{{"text", body.text}};
    if (body.bundleId) {
        json["bundleId"] = *body.bundleId;
    }
    if (body.domain) {
        json["domain"] = *body.domain;
    }
    if (body.vocabulary) {
        json["vocabulary"] = *body.vocabulary;
    }
    if (body.context) {
        json["context"] = *body.context;
    }
}

void to_json(nlohmann::ordered_json& json, const SegmentWire& segment) {
    json = nlohmann::ordered_json{{"channel", segment.channel},
                                  {"startMs", segment.startMs},
                                  {"endMs", segment.endMs},
                                  {"text", segment.text}};
    if (segment.speaker) {
        json["speaker"] = *segment.speaker;
    }
}

void to_json(nlohmann::ordered_json& json, const EnhanceRequestBody& body) {
    json = nlohmann::ordered_json::object();
    // An empty vector becomes [], so all three keys are present even for a meeting without speech,
    // notes or attendees.
    json["segments"] = body.segments;
    json["notes"] = body.notes;
    json["attendees"] = body.attendees;
}

void to_json(nlohmann::ordered_json& json, const AskRequestBody& body) {
    json = nlohmann::ordered_json::object();
    json["question"] = body.question;
    json["now"] = body.now;
    json["round"] = body.round;
    json["searches"] = body.searches;
}

void from_json(const nlohmann::json& json, CleanResponse& reply) {
    reply = CleanResponse{json_fields::requireString(json, "text")};
}

void from_json(const nlohmann::json& json, EnhanceResponse& reply) {
    reply = EnhanceResponse{json_fields::requireString(json, "markdown"),
                            json_fields::optionalString(json, "title")};
}

void from_json(const nlohmann::json& json, AskReplyWire& reply) {
    reply = AskReplyWire{};
    if (const nlohmann::json* searches = json_fields::Fields::optionalMember(json, "searches")) {
        // Collected aside and moved in at the end, so a search that fails to decode leaves no
        // half-filled list in the reply. An empty list still sets the optional, which differs from
        // leaving it absent.
        std::vector<AskSearch> decoded;
        for (const auto& search : json_fields::Fields::list(*searches, "searches")) {
            decoded.push_back(search.get<AskSearch>());
        }
        reply.searches = std::move(decoded);
    }
    reply.answer = json_fields::optionalString(json, "answer");
}

} // namespace tamsel
