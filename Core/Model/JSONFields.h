#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/Foundation/UUID.h"

// Strict reading of the records' JSON forms: every listed key must be present with a
// value of its type (an integer must be a JSON integer, not 1.5), other keys are ignored.
// A failure is a DecodingError naming the key.
namespace tamsel::json_fields {

struct DecodingFailure {
    [[noreturn]] static void raise(const std::string& where, const std::string& problem);
};

using Fields = platform::JSONFields<DecodingFailure>;

const nlohmann::json& require(const nlohmann::json& object, std::string_view key);
std::string requireString(const nlohmann::json& object, std::string_view key);
std::int64_t requireInteger(const nlohmann::json& object, std::string_view key);
platform::UUID requireUUID(const nlohmann::json& object, std::string_view key);
// Absent when the key is missing or null.
std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key);

std::string stringValue(const nlohmann::json& value, std::string_view what);

// An enumeration from its raw value; any other text is a decoding error.
template <typename T> T rawValue(const nlohmann::json& value, std::string_view what) {
    auto decoded = T::fromRawValue(stringValue(value, what));
    if (!decoded) {
        Fields::fail(std::string(what), "unknown value");
    }
    return *decoded;
}

template <typename T> T requireRawValue(const nlohmann::json& object, std::string_view key) {
    return rawValue<T>(require(object, key), key);
}

// Compact UTF-8 text. Ill-formed UTF-8 in a string is replaced by U+FFFD rather than
// failing the write.
std::string compactText(const nlohmann::ordered_json& value);

// Parses `text` and converts it to T; every failure, of the parser or of the
// conversion, becomes a DecodingError.
template <typename T> T decode(std::string_view text, std::string_view what) {
    try {
        return nlohmann::json::parse(text).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw DecodingError("invalid JSON for " + std::string(what));
    }
}

} // namespace tamsel::json_fields
