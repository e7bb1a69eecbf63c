/*
 * Reads required JSON fields strictly: a missing key throws from at, and the type is tested before
 * get, which would otherwise turn 2.7 into the integer 2.
 */
#include "Sonqua/ASR/JsonFields.h"

#include <cstdlib>

#include <fmt/format.h>

namespace sonqua::JsonFields {

namespace {

// Uses the JSON library's own type error, so callers catch both kinds of mismatch alike.
[[noreturn]] void mistyped(const nlohmann::ordered_json& field, const char* key, const char* kind) {
    throw nlohmann::ordered_json::type_error::create(302, fmt::format("\"{}\" is not {}", key, kind), &field);
}

} // namespace

double number(const nlohmann::ordered_json& json, const char* key) {
    const auto& field = json.at(key);
    if (!field.is_number())
        mistyped(field, key, "a number");
    return field.get<double>();
}

std::int64_t integer(const nlohmann::ordered_json& json, const char* key) {
    const auto& field = json.at(key);
    if (!field.is_number_integer())
        mistyped(field, key, "an integer");
    // Without this test 9223372036854775808 would wrap to a negative number.
    if (field.is_number_unsigned() && field.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        mistyped(field, key, "a 64-bit integer");
    return field.get<std::int64_t>();
}

std::string text(const nlohmann::ordered_json& json, const char* key) {
    const auto& field = json.at(key);
    if (!field.is_string())
        mistyped(field, key, "a string");
    return field.get<std::string>();
}

} // namespace sonqua::JsonFields
