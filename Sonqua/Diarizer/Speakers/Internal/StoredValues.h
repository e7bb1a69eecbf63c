#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace sonqua::internal {

// The stored forms' encodings: floats in their shortest decimal form, points in time as seconds since
// 2001-01-01T00:00:00Z, identifiers as their upper-case text.
nlohmann::ordered_json floatArrayJSON(std::span<const float> values);
double storedSeconds(const platform::Date& date);

// Required members; a missing one, or one of the wrong kind, fails as JSONFields does.
platform::Date requiredDate(const nlohmann::ordered_json& json, std::string_view key);
platform::UUID requiredUUID(const nlohmann::ordered_json& json, std::string_view key);

} // namespace sonqua::internal
