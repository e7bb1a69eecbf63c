#include "Core/Model/JSONFields.h"

#include <limits>

namespace tamsel::json_fields {

namespace {

std::string named(std::string_view what) {
    return "\"" + std::string(what) + "\"";
}

} // namespace

const nlohmann::json& require(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        throw DecodingError("expected a JSON object with key " + named(key));
    }
    auto found = object.find(key);
    if (found == object.end()) {
        throw DecodingError("missing key " + named(key));
    }
    return *found;
}

std::string stringValue(const nlohmann::json& value, std::string_view what) {
    if (!value.is_string()) {
        throw DecodingError("expected a string for " + named(what));
    }
    return value.get<std::string>();
}

std::int64_t integerValue(const nlohmann::json& value, std::string_view what) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw DecodingError("integer out of range for " + named(what));
        }
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) {
        throw DecodingError("expected an integer for " + named(what));
    }
    return value.get<std::int64_t>();
}

std::string requireString(const nlohmann::json& object, std::string_view key) {
    return stringValue(require(object, key), key);
}

std::int64_t requireInteger(const nlohmann::json& object, std::string_view key) {
    return integerValue(require(object, key), key);
}

platform::UUID requireUUID(const nlohmann::json& object, std::string_view key) {
    auto uuid = platform::UUID::fromString(requireString(object, key));
    if (!uuid) {
        throw DecodingError("expected a UUID for " + named(key));
    }
    return *uuid;
}

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) {
        return std::nullopt;
    }
    return stringValue(object.at(key), key);
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) {
        return std::nullopt;
    }
    return integerValue(object.at(key), key);
}

std::string compactText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace tamsel::json_fields
