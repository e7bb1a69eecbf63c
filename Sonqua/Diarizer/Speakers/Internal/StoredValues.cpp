/*
 * Converts single values to and from their stored JSON form. Reading goes through JSONFields first
 * and then checks that the decoded value makes a valid date or UUID.
 */
#include "Sonqua/Diarizer/Speakers/Internal/StoredValues.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/ReferenceDate.h"
#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua::internal {

nlohmann::ordered_json floatArrayJSON(std::span<const float> values) {
    // Starting from an explicit array makes an empty span give [] rather than null.
    auto array = nlohmann::ordered_json::array();
    for (const float value : values) {
        // Widening 0.1f directly would write 0.10000000149011612.
        array.push_back(shortestDouble(value));
    }
    return array;
}

double storedSeconds(const platform::Date& date) {
    return platform::secondsSinceReferenceDate(date);
}

platform::Date requiredDate(const nlohmann::ordered_json& json, std::string_view key) {
    const auto seconds = JSONFields::required<double>(json, key);
    const std::optional<platform::Date> date = platform::dateFromSecondsSinceReferenceDate(seconds);
    if (!date) {
        // The call must not return, since the optional is dereferenced right after.
        JSONFields::fail(platform::jsonMemberPath({}, key), "the point in time is out of range");
    }
    return *date;
}

platform::UUID requiredUUID(const nlohmann::ordered_json& json, std::string_view key) {
    const auto text = JSONFields::required<std::string>(json, key);
    const std::optional<platform::UUID> uuid = platform::UUID::fromString(text);
    if (!uuid) {
        // As with dates, execution must not get past this call without a UUID.
        JSONFields::fail(platform::jsonMemberPath({}, key), "expected a UUID");
    }
    return *uuid;
}

} // namespace sonqua::internal
