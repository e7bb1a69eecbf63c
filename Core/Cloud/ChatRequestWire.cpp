/*
 * Writes a chat body as JSON through `to_json` overloads, which the library finds by the
 * argument's type, so the body's overload reaches those for its parts by plain assignment. Keys
 * appear in the order they are written, as `ordered_json` keeps insertion order.
 */
#include "Core/Cloud/ChatRequestWire.h"

#include <nlohmann/json.hpp>

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const ChatRequestWire::MeetingWire& meeting) {
    json = nlohmann::ordered_json::object();
    json["title"] = meeting.title;
    json["date"] = meeting.date;
    json["live"] = meeting.live;
    json["attendees"] = meeting.attendees;
}

void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Turn& turn) {
    // `endMs` is left out on purpose of the wire form: it serves only the fitting before the body
    // is sent.
    json = nlohmann::ordered_json{{"speaker", turn.speaker}, {"at", turn.at}, {"text", turn.text}};
}

void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Exchange& exchange) {
    json = nlohmann::ordered_json{{"question", exchange.question}, {"answer", exchange.answer}};
}

void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Request& request) {
    json = nlohmann::ordered_json{{"kind", request.kind}};
    // An absent question or start leaves its key out instead of sending null; the same goes for
    // the enhanced notes below.
    if (request.question) {
        json["question"] = *request.question;
    }
    if (request.since) {
        json["since"] = *request.since;
    }
}

void to_json(nlohmann::ordered_json& json, const ChatRequestWire& body) {
    json = nlohmann::ordered_json::object();
    json["now"] = body.now;
    json["meeting"] = body.meeting;
    json["notes"] = body.notes;
    if (body.enhanced) {
        json["enhanced"] = *body.enhanced;
    }
    json["transcript"] = body.transcript;
    json["thread"] = body.thread;
    json["request"] = body.request;
    json["round"] = body.round;
    json["searches"] = body.searches;
}

} // namespace tamsel
