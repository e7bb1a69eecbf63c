#include "Sonqua/Vocabulary/Internal/VocabularyJSONFields.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Sonqua/ASR/JsonFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua::VocabularyJSONFields {

namespace {

using VocabularyJson = nlohmann::ordered_json;

const VocabularyJson* presentField(const VocabularyJson& json, const char* key) {
    if (!json.is_object()) {
        throw VocabularyJson::type_error::create(
            302, fmt::format("a record with \"{}\" is not an object", key), &json);
    }
    const auto field = json.find(key);
    if (field == json.end() || field->is_null()) {
        return nullptr;
    }
    return &*field;
}

[[noreturn]] void vocabularyFieldMistyped(const VocabularyJson& field, const char* key, const char* kind) {
    throw VocabularyJson::type_error::create(302, fmt::format("\"{}\" is not {}", key, kind), &field);
}

float floatValue(const VocabularyJson& field, const char* key) {
    if (!field.is_number()) {
        vocabularyFieldMistyped(field, key, "a number");
    }
    const double value = field.get<double>();
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        throw VocabularyJson::out_of_range::create(406, fmt::format("\"{}\" does not fit in a float", key),
                                                   &field);
    }
    return static_cast<float>(value);
}

int integerValue(const VocabularyJson& field, const char* key) {
    if (!field.is_number_integer()) {
        vocabularyFieldMistyped(field, key, "an integer");
    }
    const std::optional<int> value = intValue(field);
    if (!value) {
        throw VocabularyJson::out_of_range::create(406, fmt::format("\"{}\" does not fit in an int", key),
                                                   &field);
    }
    return *value;
}

const VocabularyJson& arrayField(const VocabularyJson& field, const char* key) {
    if (!field.is_array()) {
        vocabularyFieldMistyped(field, key, "an array");
    }
    return field;
}

} // namespace

void writeIfPresent(VocabularyJson& json, const char* key, const std::optional<float>& value) {
    if (value) {
        json[key] = shortestDouble(*value);
    }
}

std::string requiredText(const VocabularyJson& json, const char* key) {
    return JsonFields::text(json, key);
}

std::optional<float> optionalFloat(const VocabularyJson& json, const char* key) {
    const VocabularyJson* field = presentField(json, key);
    if (field == nullptr) {
        return std::nullopt;
    }
    return floatValue(*field, key);
}

std::optional<int> optionalInteger(const VocabularyJson& json, const char* key) {
    const VocabularyJson* field = presentField(json, key);
    if (field == nullptr) {
        return std::nullopt;
    }
    return integerValue(*field, key);
}

std::optional<std::vector<std::string>> optionalTexts(const VocabularyJson& json, const char* key) {
    const VocabularyJson* field = presentField(json, key);
    if (field == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const VocabularyJson& element : arrayField(*field, key)) {
        if (!element.is_string()) {
            vocabularyFieldMistyped(element, key, "an array of strings");
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<std::vector<int>> optionalIntegers(const VocabularyJson& json, const char* key) {
    const VocabularyJson* field = presentField(json, key);
    if (field == nullptr) {
        return std::nullopt;
    }
    std::vector<int> values;
    for (const VocabularyJson& element : arrayField(*field, key)) {
        values.push_back(integerValue(element, key));
    }
    return values;
}

} // namespace sonqua::VocabularyJSONFields
