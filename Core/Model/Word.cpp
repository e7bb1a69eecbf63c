/*
 * Joins word texts into one string and converts a word to and from JSON; both directions spell the
 * same three key names, so a renamed key must change in both.
 */
#include "Core/Model/Word.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

std::string joinedText(std::span<const Word> words) {
    std::string text;
    for (const Word& word : words) {
        // Tests the text built so far, not the position, so leading empty words add no space.
        if (!text.empty()) {
            text += ' ';
        }
        text += word.text;
    }
    return text;
}

void to_json(nlohmann::ordered_json& json, const Word& word) {
    json = nlohmann::ordered_json{{"text", word.text}, {"startMs", word.startMs}, {"endMs", word.endMs}};
}

void from_json(const nlohmann::json& json, Word& word) {
    word = Word{json_fields::requireString(json, "text"), json_fields::requireInteger(json, "startMs"),
                json_fields::requireInteger(json, "endMs")};
}

} // namespace tamsel
