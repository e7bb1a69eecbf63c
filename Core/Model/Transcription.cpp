/*
 * Writes a recognition result to JSON and reads it back, leaving each word to its own converter.
 */
#include "Core/Model/Transcription.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const Transcription& transcription) {
    json = nlohmann::ordered_json{{"text", transcription.text}, {"words", transcription.words}};
}

void from_json(const nlohmann::json& json, Transcription& transcription) {
    // Both keys are required; a run without words needs an empty array.
    transcription = Transcription{json_fields::requireString(json, "text"),
                                  json_fields::require(json, "words").get<std::vector<Word>>()};
}

} // namespace tamsel
