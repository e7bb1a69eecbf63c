/*
 * Stores an optional float through shortestDouble; overload resolution prefers this plain function
 * to the header's template.
 */
#include "Sonqua/Vocabulary/Internal/VocabularyJSONFields.h"

#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua::VocabularyJSONFields {

void writeIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<float>& value) {
    if (value) {
        json[key] = shortestDouble(*value);
    }
}

} // namespace sonqua::VocabularyJSONFields
