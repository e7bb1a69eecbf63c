#pragma once

#include <string>

#include "Platform/Foundation/JSONFields.h"

namespace sonqua {

// The package's JSON forms fail as nlohmann's own conversions do, with nlohmann::json::exception
// (a type error naming the field), so their from_json functions fit `get<T>()` and its callers.
struct JSONTypeFailure {
    [[noreturn]] static void raise(const std::string& where, const std::string& problem);
};

using JSONFields = platform::JSONFields<JSONTypeFailure>;

} // namespace sonqua
