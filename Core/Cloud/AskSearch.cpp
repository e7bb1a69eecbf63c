/*
 * Converts a search to and from JSON, leaving unset filters out when writing.
 */
#include "Core/Cloud/AskSearch.h"

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"

namespace tamsel {

void to_json(nlohmann::ordered_json& json, const AskSearch& search) {
    json = nlohmann::ordered_json{{"query", search.query}};
    // Tests presence, not content: a filter set to an empty string is still written.
    if (search.after) {
        json["after"] = *search.after;
    }
    if (search.before) {
        json["before"] = *search.before;
    }
    if (search.title) {
        json["title"] = *search.title;
    }
}

void from_json(const nlohmann::json& json, AskSearch& search) {
    // Built whole before the assignment, so `search` keeps its old value if reading a field
    // throws.
    search =
        AskSearch{json_fields::requireString(json, "query"), json_fields::optionalString(json, "after"),
                  json_fields::optionalString(json, "before"), json_fields::optionalString(json, "title")};
}

} // namespace tamsel
