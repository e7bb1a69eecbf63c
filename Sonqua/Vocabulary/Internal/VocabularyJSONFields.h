#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Readers and writers for the keys of vocabulary documents, stricter than nlohmann alone (which
// would take a boolean for a number). An optional key that is absent or null reads as absent; a
// value of the wrong type, or a number the field cannot hold, throws nlohmann::json::exception.
namespace sonqua::VocabularyJSONFields {

// The value of a JSON integer that fits in an int; nothing for anything else.
template <typename Json> std::optional<int> intValue(const Json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    constexpr auto largest = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        return number <= std::uint64_t(largest) ? std::optional<int>(static_cast<int>(number)) : std::nullopt;
    }
    const auto number = value.template get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > largest) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

std::string requiredText(const nlohmann::ordered_json& json, const char* key);
std::optional<float> optionalFloat(const nlohmann::ordered_json& json, const char* key);
std::optional<int> optionalInteger(const nlohmann::ordered_json& json, const char* key);
std::optional<std::vector<std::string>> optionalTexts(const nlohmann::ordered_json& json, const char* key);
std::optional<std::vector<int>> optionalIntegers(const nlohmann::ordered_json& json, const char* key);

// A float is written as its shortest decimal form: 0.3f as 0.3, not 0.30000001192092896.
void writeIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<float>& value);

template <typename Value>
void writeIfPresent(nlohmann::ordered_json& json, const char* key, const std::optional<Value>& value) {
    if (value) {
        json[key] = *value;
    }
}

} // namespace sonqua::VocabularyJSONFields
