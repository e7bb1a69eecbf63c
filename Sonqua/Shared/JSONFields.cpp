/*
 * Turns a field's location and problem into nlohmann's type error 302, without a JSON context.
 */
#include "Sonqua/Shared/JSONFields.h"

#include <nlohmann/json.hpp>

namespace sonqua {

void JSONTypeFailure::raise(const std::string& where, const std::string& problem) {
    throw nlohmann::json::type_error::create(302, platform::jsonFieldMessage(where, problem), nullptr);
}

} // namespace sonqua
