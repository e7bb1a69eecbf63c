/*
 * Reads typed fields out of JSON objects for the model's records and writes compact JSON text. The
 * readers go through the shared `Fields` template, which reports problems through
 * `DecodingFailure`, so callers see a DecodingError.
 */
#include "Core/Model/JSONFields.h"

namespace tamsel::json_fields {

// `decode` catches only the JSON library's exceptions, so an error thrown here passes through it
// with its field name intact.
void DecodingFailure::raise(const std::string& where, const std::string& problem) {
    throw DecodingError(platform::jsonFieldMessage(where, problem));
}

const nlohmann::json& require(const nlohmann::json& object, std::string_view key) {
    return Fields::member(object, key);
}

std::string stringValue(const nlohmann::json& value, std::string_view what) {
    return Fields::value<std::string>(value, std::string(what));
}

std::string requireString(const nlohmann::json& object, std::string_view key) {
    return Fields::required<std::string>(object, key);
}

std::int64_t requireInteger(const nlohmann::json& object, std::string_view key) {
    return Fields::required<std::int64_t>(object, key);
}

platform::UUID requireUUID(const nlohmann::json& object, std::string_view key) {
    auto uuid = platform::UUID::fromString(requireString(object, key));
    // A missing or non-string value has already failed in `requireString`; this catches text that
    // is no UUID. `fail` must not return, since the optional is dereferenced next.
    if (!uuid) {
        Fields::fail(std::string(key), "expected a UUID");
    }
    return *uuid;
}

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    return Fields::optional<std::string>(object, key);
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key) {
    return Fields::optional<std::int64_t>(object, key);
}

// An indent of -1 keeps the text on one line, and `false` leaves "é" as UTF-8 instead of escaping
// it.
std::string compactText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace tamsel::json_fields
