#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace sonqua::JsonFields {

// Strict readers for the recognizer's keyed records: nlohmann alone would take a boolean
// for a number. Each throws nlohmann::json::exception for a missing or mistyped field.
double number(const nlohmann::ordered_json& json, const char* key);
std::int64_t integer(const nlohmann::ordered_json& json, const char* key);
std::string text(const nlohmann::ordered_json& json, const char* key);

} // namespace sonqua::JsonFields
