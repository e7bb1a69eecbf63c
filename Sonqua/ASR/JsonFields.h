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
// A float written in its shortest decimal form, so 0.9f is 0.9 rather than 0.899999976158.
double shortestDouble(float value);

} // namespace sonqua::JsonFields
