#pragma once

#include <optional>

#include <nlohmann/json.hpp>

// Writers for the optional keys of vocabulary documents, which leave an absent value out; the
// documents are read with sonqua::JSONFields.
namespace sonqua::VocabularyJSONFields {

// A float is written as its shortest decimal form: 0.3f as 0.3, not 0.30000001192092896.
void writeIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<float>& value);

template <typename Value>
void writeIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<Value>& value) {
    if (value) {
        json[key] = *value;
    }
}

} // namespace sonqua::VocabularyJSONFields
