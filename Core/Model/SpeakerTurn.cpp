/*
 * Stores speaker turns as JSON objects of three integers and reads them back, with all three
 * required.
 */
#include "Core/Model/SpeakerTurn.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const SpeakerTurn& turn) {
    json =
        nlohmann::ordered_json{{"speaker", turn.speaker}, {"startMs", turn.startMs}, {"endMs", turn.endMs}};
}

void from_json(const nlohmann::json& json, SpeakerTurn& turn) {
    // All three share one type, so a changed order here would compile and mix them up.
    turn =
        SpeakerTurn{json_fields::requireInteger(json, "speaker"),
                    json_fields::requireInteger(json, "startMs"), json_fields::requireInteger(json, "endMs")};
}

} // namespace tamsel
