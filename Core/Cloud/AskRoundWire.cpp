/*
 * Writes search rounds and their passages as JSON, using ordered objects to keep the keys in
 * insertion order.
 */
#include "Core/Cloud/AskRoundWire.h"

#include <nlohmann/json.hpp>

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const AskPassageWire& passage) {
    json = nlohmann::ordered_json{{"id", passage.id},
                                  {"meeting", passage.meeting},
                                  {"date", passage.date},
                                  {"at", passage.at},
                                  {"text", passage.text}};
}

void to_json(nlohmann::ordered_json& json, const AskRoundWire& round) {
    json = nlohmann::ordered_json::object();
    json["queries"] = round.queries;
    // Converts each passage through the overload above; a round that found nothing writes an empty
    // array.
    json["passages"] = round.passages;
}

} // namespace tamsel
